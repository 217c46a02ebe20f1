#include "engine/render/gl.h"

#include <cstring>
#include <vector>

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
    std::vector<char> msg(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, static_cast<GLsizei>(msg.size()), nullptr, msg.data());
    log::Error("Shader {} ({}) does not compile: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
               msg.data());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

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
  if (id_) glDeleteProgram(id_);
  id_ = p;
  return true;
}

GLuint UploadTexture(GLuint tex, int w, int h, const void* pixels, bool single, bool mipmaps) {
  if (!tex) glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, single ? GL_R8 : GL_RGBA8, w, h, 0, single ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
               pixels);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, single ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, single ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  return tex;
}

}  // namespace engine::gl
