#pragma once

#include "engine/Affine.h"
#include "engine/DrawItem.h"
#include "engine/Shader.h"
#include "engine/TextStyle.h"
#include "engine/Texture.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Oak {

// The 2D drawing the components use: textures, shaders, rectangles and text, drawn in
// the order given within a frame. Consecutive items that share a texture set and the
// plain shader may be sent to the GPU together.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Null, with the reason logged, for a size of 0 or less.
    virtual std::shared_ptr<Texture> CreateTexture(int width, int height, TextureFormat format, bool opaque) = 0;
    // A picture file (PNG, JPEG, ...); null, with the reason logged, when it cannot be read.
    virtual std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file) = 0;
    // Null, with the compiler's message logged, when the source does not compile.
    virtual std::shared_ptr<Shader> CreateShader(const std::string& name, const std::string& fragmentSource) = 0;

    virtual void Draw(const DrawItem& item) = 0;
    // One line of text in `rect` (layout units, mapped to the screen by `transform`), placed
    // across it by the style's alignment and centred up and down. The glyphs are drawn at
    // the size they come out on the screen: the style's size times the transform's scale.
    virtual void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style, const Affine& transform) = 0;
    void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style) { DrawText(utf8, rect, style, Affine{}); }
    // Width in pixels of a one-line text at that size (in pixels).
    virtual float MeasureText(std::string_view utf8, int size, bool bold = false) = 0;
    // The distance between two lines of text at that size.
    virtual float LineHeight(int size, bool bold = false) = 0;

    // Draws only inside `screenRect` (pixels), or everywhere without one, until changed.
    virtual void SetClip(const std::optional<Rect>& screenRect) = 0;

    // Saves the next frame drawn as a PNG file; false when this renderer cannot.
    virtual bool CaptureNextFrame(const std::filesystem::path& file) = 0;

    // The draw calls that the last whole frame took.
    virtual int DrawCallsLastFrame() const = 0;
};

} // namespace Oak
