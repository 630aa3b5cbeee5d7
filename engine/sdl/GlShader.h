#pragma once

#include "engine/Shader.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>

namespace Oak {

// A linked GL program: the renderer's vertex stage and one fragment source, with the
// uniform locations the renderer sets.
class GlShader final : public Shader {
public:
    // Which GLSL the version line asks for.
    enum class Dialect { Desktop330, Es300 };

    // Null, with the compiler's log written to the platform log, on failure.
    static std::shared_ptr<GlShader> Create(const std::string& name, const std::string& fragmentSource);
    ~GlShader() override;

    // The full source handed to the compiler, for a stage body.
    static std::string VertexSource(Dialect dialect);
    static std::string FragmentSource(Dialect dialect, const std::string& body);

    GLuint Program() const { return m_program; }
    GLint TextureLocation() const { return m_texture; }
    GLint ColorLocation() const { return m_color; }
    GLint TextureSizeLocation() const { return m_textureSize; }
    GLint OutputSizeLocation() const { return m_outputSize; }

private:
    GlShader(std::string name, GLuint program);

    GLuint m_program;
    GLint m_texture;
    GLint m_color;
    GLint m_textureSize;
    GLint m_outputSize;
};

} // namespace Oak
