#pragma once

#include "engine/DrawItem.h"
#include "engine/Shader.h"
#include "engine/TextStyle.h"
#include "engine/Texture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Oak {

// The 2D drawing the components use: textures, shaders, rectangles and text, drawn in
// the order given within a frame.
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
    virtual void DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style) = 0;
    // Width in pixels of a one-line text at that size.
    virtual float MeasureText(std::string_view utf8, int size) = 0;

    // Saves the next frame drawn as a PNG file; false when this renderer cannot.
    virtual bool CaptureNextFrame(const std::filesystem::path& file) = 0;
};

} // namespace Oak
