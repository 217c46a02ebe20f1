// Small OpenGL helpers of the renderer: shader programs written as GLSL 3.30 core that also
// compile as GLSL ES 3.00 (the prelude picks the version line), buffers and textures.
// May include the engine and epoxy; never game/.
// Internal to src/engine/render. State: GL objects live with their owners and need the context that
// made them to be current when they are deleted.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace engine::gl {

// True when the current context is OpenGL ES.
bool IsEs();
// "#version 330 core" on desktop, "#version 300 es" with default precisions on ES.
std::string Prelude();

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Compiles and links; on failure logs the driver's message and returns false.
  bool Build(const char* name, const std::string& vertexBody, const std::string& fragmentBody);
  GLuint Id() const { return id_; }
  GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
  void Use() const { glUseProgram(id_); }

 private:
  GLuint id_ = 0;
};

// Uploads an RGBA8 or one-channel image into a new or existing texture with linear filtering.
GLuint UploadTexture(GLuint existing, int width, int height, const void* pixels, bool singleChannel, bool mipmaps);

}  // namespace engine::gl
