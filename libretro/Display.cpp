/*
 * Puts a core's frames on screen as a textured, sized and turned image. Each frame enters at
 * RenderCallback, which makes a texture when the frame's area differs from the last one, works out
 * the layout again when needed, and then uploads the bytes. Setting changes arrive over the event
 * bus and only raise m_requireRecalibration, which the next frame acts on. Awake has to run before
 * the first frame, because it fetches the rectangle the layout writes to.
 */
#include "libretro/Display.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/OakUtils.h"
#include "engine/Screen.h"
#include "shell/EventManager.h"
#include "shell/LocalSettings.h"

#include <algorithm>
#include <string>

namespace Libretro {

namespace {

// Close to 16:9 and 4:3 but not quite, as these modes always were.
constexpr float RATIO_16_9 = 1.7777f;
constexpr float RATIO_4_3 = 1.3333f;

// The largest rectangle of the given width-to-height ratio that fits the screen. A screen narrower
// than the ratio keeps its full width, any other its full height: at 1.3333, 1920x1080 gives about
// 1440x1080, and 1080x1920 gives about 1080x810.
Oak::Vector2 Fit(Oak::Vector2 screen, float ratio)
{
    if (screen.x / screen.y < ratio) {
        return {screen.x, screen.x / ratio};
    }
    return {ratio * screen.y, screen.y};
}

std::string FormatName(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGB555: return "RGB555";
    case PixelFormat::XRGB8888: return "XRGB8888";
    case PixelFormat::RGB565: return "RGB565";
    }
    // Reached by a value outside the enumeration, which is then logged as its number.
    return std::to_string(static_cast<std::int32_t>(format));
}

std::int32_t Setting(LocalSettingType setting)
{
    return LocalSettings::Instance().TryGetIntProperty(setting);
}

} // namespace

// Only stores the shaders; RecalibrateScreen applies one of them, so a set handed over after the
// first frame shows at the next recalibration.
void Display::SetShaders(std::shared_ptr<Oak::Shader> cheap, std::shared_ptr<Oak::Shader> crtHorizontal,
                         std::shared_ptr<Oak::Shader> crtVertical, std::shared_ptr<Oak::Shader> lcd)
{
    m_shaderCheap = std::move(cheap);
    m_shaderCrtHoriz = std::move(crtHorizontal);
    m_shaderCrtVert = std::move(crtVertical);
    m_shaderLcd = std::move(lcd);
}

void Display::Awake()
{
    m_rectTransform = &GetRectTransform();
    m_targetImage = GetComponent<Oak::Image>();
    // Drawn from the core's first frame on: a game that never sends one (it did not load)
    // leaves no blank box under its error dialog.
    if (m_targetImage) {
        m_targetImage->SetEnabled(false);
    }
    if (EventManager* bus = EventManager::Instance()) {
        bus->StartListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &Display::OnSettingUpdated));
    }
}

void Display::OnDestroy()
{
    if (EventManager* bus = EventManager::Instance()) {
        bus->StopListening(EventIndex::SETTING_UPDATED, IntParamEvent(this, &Display::OnSettingUpdated));
    }
}

void Display::OnSettingUpdated(std::int32_t arg)
{
    auto setting = static_cast<LocalSettingType>(arg);
    if (setting == LocalSettingType::SettingAspectRatio || setting == LocalSettingType::SettingShader
        || setting == LocalSettingType::SettingSmoothTexture) {
        // The layout needs the frame's size, rotation and ratio, which are known only in
        // RenderCallback, so the work waits for the next frame; several changes before it cost one
        // recalibration.
        m_requireRecalibration = true;
    }
}

void Display::RenderCallback(std::span<const std::uint8_t> screenData, std::int32_t width, std::int32_t height, std::int32_t pitch,
                             float romAspectRatio, PixelFormat pixelFormat, std::int32_t rotation)
{
    // Widened before multiplying, so the product cannot overflow 32 bits.
    const std::int64_t area = static_cast<std::int64_t>(width) * height;
    if (!m_frameArea || *m_frameArea != area) {
        // The first frame lands here too, as m_frameArea is still empty. CreateTexture also raises
        // the recalibration flag, and the code below lays out the new picture before loading the
        // frame.
        CreateTexture(width, height, pixelFormat);
    } else if (!m_requireRecalibration && Oak::Screen::Width() == m_resolutionX && Oak::Screen::Height() == m_resolutionY) {
        // The usual path: nothing changed, so the frame costs only its upload.
        LoadFrame(screenData, pitch, pixelFormat);
        return;
    }
    OakUtils::Log("SCREEN - " + std::to_string(width) + "x" + std::to_string(height) + " @ " + FormatName(pixelFormat));
    RecalibrateScreen(width, height, rotation, romAspectRatio);
    LoadFrame(screenData, pitch, pixelFormat);
}

void Display::CreateTexture(std::int32_t width, std::int32_t height, PixelFormat pixelFormat)
{
    if (pixelFormat == PixelFormat::XRGB8888) {
        m_textureFormat = Oak::TextureFormat::BGRA32;
    } else {
        if (pixelFormat != PixelFormat::RGB565) {
            OakUtils::LogError("Unsupported text format, falling back to 565.");
        }
        // An RGB555 core gets a texture as well, though LoadFrame drops its frames.
        m_textureFormat = Oak::TextureFormat::RGB565;
    }
    m_frameArea = static_cast<std::int64_t>(width) * height;
    // The core's filler byte lands in alpha: the picture is opaque whatever it holds.
    m_screenTexture = Oak::Engine::Current().GetBackend().GetRenderer().CreateTexture(width, height, m_textureFormat, true);
    if (m_targetImage) {
        m_targetImage->SetTexture(m_screenTexture);
        m_targetImage->SetEnabled(true);
    }
    m_requireRecalibration = true;
}

void Display::LoadFrame(std::span<const std::uint8_t> screenData, std::int32_t pitch, PixelFormat pixelFormat)
{
    // RGB555 lays out its bits differently from the RGB565 texture made for it, so loading it
    // would show wrong colours.
    if (pixelFormat == PixelFormat::RGB555 || !m_screenTexture) {
        return;
    }
    bool loaded = Upload(screenData, pitch);
    if (!loaded && !m_uploadFailed) {
        OakUtils::LogError("A frame of " + std::to_string(screenData.size()) + " bytes, " + std::to_string(pitch) +
                           " to a row, could not be loaded into the picture's texture of " + std::to_string(m_screenTexture->Width()) + "x" +
                           std::to_string(m_screenTexture->Height()) + "; the picture stays as it was");
    }
    m_uploadFailed = !loaded;
}

bool Display::Upload(std::span<const std::uint8_t> screenData, std::int32_t pitch)
{
    // The sign is tested first, since a negative pitch cast to size_t would turn into a huge one.
    // With 512 bytes to a texture row, a pitch of 512 goes up in one piece, while 1024 needs the
    // row-by-row upload.
    if (pitch <= 0 || static_cast<std::size_t>(pitch) <= m_screenTexture->RowBytes()) {
        return m_screenTexture->Upload(screenData);
    }
    // Padded rows: the core's pitch says where each row starts; the last one need not be padded.
    return m_screenTexture->UploadRows(screenData, static_cast<std::size_t>(pitch));
}

void Display::RecalibrateScreen(std::int32_t width, std::int32_t height, std::int32_t rotation, float romAspectRatio)
{
    // Recorded before the size check, so an empty frame does not bring the same work back on every
    // following frame.
    m_requireRecalibration = false;
    m_resolutionX = Oak::Screen::Width();
    m_resolutionY = Oak::Screen::Height();
    // PictureSize divides by both in MatchPixels mode.
    if (width <= 0 || height <= 0) {
        return;
    }
    auto mode = static_cast<GameAspectRatio>(Setting(LocalSettingType::SettingAspectRatio));
    Oak::Vector2 screen{static_cast<float>(m_resolutionX), static_cast<float>(m_resolutionY)};
    m_rectTransform->sizeDelta = PictureSize(screen, width, height, rotation, romAspectRatio, mode);
    if (m_screenTexture) {
        bool smooth = Setting(LocalSettingType::SettingSmoothTexture) != 0;
        m_screenTexture->SetFilter(smooth ? Oak::FilterMode::Bilinear : Oak::FilterMode::Point);
    }
    std::shared_ptr<Oak::Shader> shader = ChooseShader(Setting(LocalSettingType::SettingShader), rotation);
    if (shader != m_shader) {
        m_shader = shader;
        if (m_targetImage) {
            m_targetImage->GetMaterial().SetShader(m_shader);
        }
    }
    m_rectTransform->localRotation = static_cast<float>(rotation);
}

// A quarter turn swaps the screen's sides first. For a ratio of 4:3 at 90 degrees, a 1920x1080
// screen counts as 1080x1920 and the result is 1080x810, which covers 810x1080 once turned.
Oak::Vector2 Display::PictureSize(Oak::Vector2 screen, std::int32_t width, std::int32_t height, std::int32_t rotation,
                                  float romAspectRatio, GameAspectRatio mode)
{
    // The rectangle is sized before it is turned.
    if (rotation != 0 && rotation != 180) {
        std::swap(screen.x, screen.y);
    }
    switch (mode) {
    case GameAspectRatio::FullScreen: return screen;
    case GameAspectRatio::MatchPixels: {
        // The smaller scale keeps both sides on screen, and it need not be whole: 256x224 on
        // 1920x1080 allows 7.5 and about 4.82, giving roughly 1234x1080.
        float scale = std::min(screen.x / static_cast<float>(width), screen.y / static_cast<float>(height));
        return {scale * static_cast<float>(width), scale * static_cast<float>(height)};
    }
    case GameAspectRatio::Forced169: return Fit(screen, RATIO_16_9);
    case GameAspectRatio::Forced43: return Fit(screen, RATIO_4_3);
    case GameAspectRatio::Original: break;
    }
    // Setting values outside the enumeration end up here too and are treated as Original.
    return Fit(screen, romAspectRatio);
}

std::shared_ptr<Oak::Shader> Display::ChooseShader(std::int32_t setting, std::int32_t rotation) const
{
    // The CRT shader depends on the rotation, quarter turns taking the vertical one; any setting
    // other than 1 or 2 gets the cheap shader.
    if (setting == 2) {
        return m_shaderLcd;
    }
    if (setting == 1) {
        return rotation == 0 || rotation == 180 ? m_shaderCrtHoriz : m_shaderCrtVert;
    }
    return m_shaderCheap;
}

} // namespace Libretro
