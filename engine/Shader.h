#pragma once

#include <string>

namespace Oak {

// A compiled fragment program a material draws with. The renderer supplies the vertex
// stage; the fragment source is written once and compiles as GLSL 3.30 and GLSL ES 3.00
// (the renderer puts the version line in front). It may use the inputs `v_uv` (texture
// coordinate) and `v_local` (0..1 across the drawn rectangle) and the uniforms
// `u_texture`, `u_color`, `u_textureSize` and `u_outputSize` (the drawn rectangle's size
// in screen pixels), and writes `fragColor`.
class Shader {
public:
    virtual ~Shader() = default;

    const std::string& Name() const { return m_name; }

protected:
    explicit Shader(std::string name) : m_name(std::move(name)) {}

private:
    std::string m_name;
};

} // namespace Oak
