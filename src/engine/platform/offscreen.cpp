#include <dlfcn.h>
#include <epoxy/egl.h>

#include "engine/log/log.h"
#include "engine/platform/platform.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace engine {

std::unique_ptr<OffscreenContext> OffscreenContext::Create(std::string& error, bool esOnly) {
  // epoxy aborts the whole process when it cannot load libEGL; ask the loader first. The
  // handle stays open: epoxy loads the same library.
  static void* const egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!egl) {
    error = "no EGL library on this machine (libEGL.so.1; on Debian: apt-get install libegl1 libegl-mesa0)";
    return nullptr;
  }
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") ||
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
    error = "EGL has no surfaceless platform here (needs Mesa's EGL_MESA_platform_surfaceless)";
    return nullptr;
  }
  // The core eglGetPlatformDisplay aborts through epoxy on this EGL; the EXT form works.
  EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
    error = "cannot initialise the surfaceless EGL display";
    return nullptr;
  }
  auto ctx = std::unique_ptr<OffscreenContext>(new OffscreenContext());
  ctx->display_ = dpy;

  // Desktop GL 3.3 core first, GLES 3.0 as the fallback (the game's shaders suit both).
  struct Try {
    EGLenum api;
    EGLint renderable;
    bool es;
  };
  for (Try t : {Try{EGL_OPENGL_API, EGL_OPENGL_BIT, false}, Try{EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, true}}) {
    if (esOnly && !t.es) continue;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                    EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, t.renderable, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) {
      // Without a default framebuffer the config needs no buffers at all.
      const EGLint bare[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, t.renderable, EGL_NONE};
      if (!eglChooseConfig(dpy, bare, &config, 1, &count) || count < 1) continue;
    }
    if (!eglBindAPI(t.api)) continue;
    const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext c = eglCreateContext(dpy, config, EGL_NO_CONTEXT, t.es ? esAttribs : glAttribs);
    if (c == EGL_NO_CONTEXT) continue;
    ctx->context_ = c;
    ctx->es_ = t.es;
    if (!ctx->MakeCurrent()) {
      error = "cannot make the offscreen GL context current";
      return nullptr;
    }
    return ctx;
  }
  error = esOnly ? "EGL offers no OpenGL ES 3.0 context here"
                 : "EGL offers neither an OpenGL 3.3 core nor an OpenGL ES 3.0 context here";
  return nullptr;
}

bool OffscreenContext::MakeCurrent() {
  return eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context_)) == EGL_TRUE;
}

OffscreenContext::~OffscreenContext() {
  auto dpy = static_cast<EGLDisplay>(display_);
  if (!dpy) return;
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(dpy, static_cast<EGLContext>(context_));
  // The display is shared by every context of the process; terminating it would pull it
  // from under another live context.
}

}  // namespace engine
