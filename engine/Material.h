#pragma once

#include "engine/Shader.h"

#include <memory>

namespace Oak {

// What a graphic draws with: a shader, swappable at any time. Without one the renderer's
// plain textured shader is used.
class Material {
public:
    Material() = default;
    explicit Material(std::shared_ptr<Shader> shader) : m_shader(std::move(shader)) {}

    const std::shared_ptr<Shader>& GetShader() const { return m_shader; }
    void SetShader(std::shared_ptr<Shader> shader) { m_shader = std::move(shader); }

private:
    std::shared_ptr<Shader> m_shader;
};

} // namespace Oak
