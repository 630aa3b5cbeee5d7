/*
 * Builds a GL program from a fixed vertex stage and a fragment body that the caller supplies. Each
 * source is put together as version line, shared declarations and body. Create compiles and links
 * the two, then wraps the program in an object that looks up its uniform locations once and
 * deletes the program at its end. A failure is logged and comes back as null.
 */
#include "engine/sdl/GlShader.h"

#include "engine/OakUtils.h"

#include <vector>

namespace Oak {

namespace {

// GLSL wants #version ahead of all other code, so this must start the source. ES fragment shaders
// have no default float precision, hence the extra statement.
const char* VersionLine(GlShader::Dialect dialect)
{
    return dialect == GlShader::Dialect::Desktop330 ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
}

// Positions go out unchanged, so they must already be in clip space, -1 to 1 across the viewport.
// The texture slot is flat because interpolation could turn slot 3 into 2.9999.
constexpr const char* VERTEX_BODY = R"(
in vec2 a_position;
in vec2 a_uv;
in vec2 a_local;
in vec4 a_color;
in float a_texture;
out vec2 v_uv;
out vec2 v_local;
out vec4 v_color;
flat out float v_texture;
void main()
{
    v_uv = a_uv;
    v_local = a_local;
    v_color = a_color;
    v_texture = a_texture;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// A fragment body must write fragColor and must not declare these names again. A uniform it leaves
// unused may get location -1, which glUniform calls ignore.
constexpr const char* FRAGMENT_HEADER = R"(
in vec2 v_uv;
in vec2 v_local;
in vec4 v_color;
flat in float v_texture;
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec2 u_textureSize;
uniform vec2 u_outputSize;
out vec4 fragColor;
)";

std::string InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero. With no log it is 0, and the one zeroed char
    // kept here still makes an empty string.
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)));
    isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    return log.data();
}

GLuint Compile(GLenum stage, const std::string& source, const std::string& name)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        OakUtils::LogError("Shader " + name + " does not compile: " + InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::string GlShader::VertexSource(Dialect dialect)
{
    return std::string(VersionLine(dialect)) + VERTEX_BODY;
}

std::string GlShader::FragmentSource(Dialect dialect, const std::string& body)
{
    return std::string(VersionLine(dialect)) + FRAGMENT_HEADER + body;
}

std::shared_ptr<GlShader> GlShader::Create(const std::string& name, const std::string& fragmentSource)
{
    GLuint vertex = Compile(GL_VERTEX_SHADER, VertexSource(Dialect::Desktop330), name);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource(Dialect::Desktop330, fragmentSource), name);
    // Both stages are compiled before this test, so errors in both reach the log. glDeleteShader
    // ignores a 0.
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Fixed attribute places, so one vertex layout serves every program.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_uv");
    glBindAttribLocation(program, 2, "a_local");
    glBindAttribLocation(program, 3, "a_color");
    glBindAttribLocation(program, 4, "a_texture");
    // Bound attribute places take effect only at linking, so they must be set before it.
    glLinkProgram(program);
    // After a successful link the attached shaders are only marked for deletion and go away with
    // the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        OakUtils::LogError("Shader " + name + " does not link: " + InfoLog(program, true));
        glDeleteProgram(program);
        return nullptr;
    }
    return std::shared_ptr<GlShader>(new GlShader(name, program));
}

GlShader::GlShader(std::string name, GLuint program)
    : Shader(std::move(name)),
      m_program(program),
      m_texture(glGetUniformLocation(program, "u_texture")),
      m_color(glGetUniformLocation(program, "u_color")),
      m_textureSize(glGetUniformLocation(program, "u_textureSize")),
      m_outputSize(glGetUniformLocation(program, "u_outputSize"))
{
}

GlShader::~GlShader()
{
    glDeleteProgram(m_program);
}

} // namespace Oak
