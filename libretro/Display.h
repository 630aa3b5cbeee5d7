#pragma once

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Vector2.h"
#include "libretro/Enumerations.h"
#include "libretro/GameAspectRatio.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Libretro {

// Shows the core's picture: keeps a texture of the frame's size, loads each frame into it
// as it is, and sizes, turns and shades the rectangle showing it by the aspect-ratio,
// shader and smoothing settings. The layout is worked out again only when something
// changed: the frame's size, the screen's size or one of those settings.
class Display : public Oak::Component {
public:
    // The picture shaders, from the scene.
    void SetShaders(std::shared_ptr<Oak::Shader> cheap, std::shared_ptr<Oak::Shader> crtHorizontal,
                    std::shared_ptr<Oak::Shader> crtVertical, std::shared_ptr<Oak::Shader> lcd);

    // One frame from the core: its bytes (rows as the core laid them out, `pitch` bytes
    // from one row to the next), size, aspect ratio, pixel format and rotation in degrees
    // (0, 90, 180 or 270).
    void RenderCallback(std::span<const std::uint8_t> screenData, std::int32_t width, std::int32_t height, std::int32_t pitch,
                        float romAspectRatio, PixelFormat pixelFormat, std::int32_t rotation);
    void RecalibrateScreen(std::int32_t width, std::int32_t height, std::int32_t rotation, float romAspectRatio);
    void OnSettingUpdated(std::int32_t arg);

    // The size the picture's rectangle gets on a screen of `screen` pixels.
    static Oak::Vector2 PictureSize(Oak::Vector2 screen, std::int32_t width, std::int32_t height, std::int32_t rotation,
                                    float romAspectRatio, GameAspectRatio mode);

    const std::shared_ptr<Oak::Texture>& GetScreenTexture() const { return m_screenTexture; }
    const std::shared_ptr<Oak::Shader>& GetShader() const { return m_shader; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void CreateTexture(std::int32_t width, std::int32_t height, PixelFormat pixelFormat);
    void LoadFrame(std::span<const std::uint8_t> screenData, std::int32_t pitch, PixelFormat pixelFormat);
    bool Upload(std::span<const std::uint8_t> screenData, std::int32_t pitch);
    std::shared_ptr<Oak::Shader> ChooseShader(std::int32_t setting, std::int32_t rotation) const;

    std::shared_ptr<Oak::Shader> m_shaderCheap;
    std::shared_ptr<Oak::Shader> m_shaderCrtHoriz;
    std::shared_ptr<Oak::Shader> m_shaderCrtVert;
    std::shared_ptr<Oak::Shader> m_shaderLcd;
    bool m_requireRecalibration = false;
    std::int32_t m_resolutionX = 0;
    std::int32_t m_resolutionY = 0;
    Oak::TextureFormat m_textureFormat = Oak::TextureFormat::RGB565;
    Oak::RectTransform* m_rectTransform = nullptr;
    Oak::Image* m_targetImage = nullptr;
    // The frame area the texture was made for: a change of frame size shows in it.
    std::optional<std::int64_t> m_frameArea;
    std::shared_ptr<Oak::Texture> m_screenTexture;
    std::shared_ptr<Oak::Shader> m_shader;
    // The last frame could not be loaded; said once until one loads again.
    bool m_uploadFailed = false;
};

} // namespace Libretro
