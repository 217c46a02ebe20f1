/*
 * Turns GLSL bodies into linked programs and pixel arrays into filtered textures, sending driver
 * errors to the log. Building a program picks the opening lines from the context's version,
 * compiles both stages with them, then links. Texture upload fills the base level and, on request,
 * derives the smaller ones from it on the CPU.
 */
#include "engine/render/gl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/image.h"

#include "engine/log/log.h"

namespace engine::gl {

bool IsEs() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return v && std::strstr(v, "OpenGL ES") != nullptr;
}

std::string Prelude() {
  if (IsEs()) return "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n";
  return "#version 330 core\n";
}

Program::~Program() {
  if (id_) glDeleteProgram(id_);
}

static GLuint Compile(const char* name, GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The reported length counts the terminating zero; keeping at least one byte makes an empty
    // log print as an empty string.
    std::vector<char> msg(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, static_cast<GLsizei>(msg.size()), nullptr, msg.data());
    log::Error("Shader {} ({}) does not compile: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
               msg.data());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Both stages compile before either result is checked, so one call logs the errors of both. The
// bodies must not carry a #version line, since the prelude supplies it.
bool Program::Build(const char* name, const std::string& vs, const std::string& fs) {
  const std::string pre = Prelude();
  GLuint v = Compile(name, GL_VERTEX_SHADER, pre + vs);
  GLuint f = Compile(name, GL_FRAGMENT_SHADER, pre + fs);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are just marked here; the driver frees them with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char msg[1024] = {0};
    glGetProgramInfoLog(p, sizeof msg, nullptr, msg);
    log::Error("Shader {} does not link: {}", name, msg);
    glDeleteProgram(p);
    return false;
  }
  // The old program goes after the new one has linked, so a failed rebuild leaves it usable.
  if (id_) glDeleteProgram(id_);
  id_ = p;
  return true;
}

GLuint UploadTexture(GLuint tex, int w, int h, const void* pixels, bool single, bool mipmaps) {
  if (!tex) glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Rows are packed; under GL's default alignment of 4, a one-channel row 5 pixels wide would be
  // read as 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLenum internal = single ? GL_R8 : GL_RGBA8, format = single ? GL_RED : GL_RGBA;
  glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  // The smaller levels are made here rather than by glGenerateMipmap: a software driver
  // (llvmpipe) compiles and runs a blit for that, and at start-up it cost more than all the
  // pixels it makes; halving on the CPU is a millisecond for the largest atlas.
  int levels = 0;
  if (mipmaps && pixels) {
    const int channels = single ? 1 : 4;
    std::vector<uint8_t> level, next;
    const uint8_t* from = static_cast<const uint8_t*>(pixels);
    // Reads the level just made and writes the other vector, so the two never overlap. A 5 x 3
    // image gives 2 x 1, then 1 x 1, and levels ends at 2.
    for (; w > 1 || h > 1; from = level.data()) {
      HalveLevel(from, w, h, channels, next);
      level.swap(next);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
      glTexImage2D(GL_TEXTURE_2D, ++levels, internal, w, h, 0, format, GL_UNSIGNED_BYTE, level.data());
    }
  }
  // A texture made again at a smaller size keeps no stale levels from its larger past.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, single ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, single ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  return tex;
}

}  // namespace engine::gl
