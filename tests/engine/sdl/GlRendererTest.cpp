/*
 * Draws through the GL renderer into an SDL window and compares the captured pixels with values
 * worked out separately. A test places objects, gives them an image or another graphic and
 * captures a frame as three bytes a pixel. Objects are placed from the lower left, but captures
 * start with the top row, so positions are converted where both meet. The exact texture tests
 * share one generated pattern, uploaded in several layouts and shown at one texel a pixel. Other
 * tests look at refused input in the captured log, at window sizes and at the order of calls
 * within a frame.
 */
#include "tests/support/SdlFixture.h"

#include "tests/support/Rgb565.h"

#include "engine/Image.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>

#include <cmath>

using KestrelTest::SdlFixture;

namespace {

// Must match the size the fixture's window opens with: the exact comparisons need one pixel for
// each texel, and the screen size tests start from this size and one returns to it.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 224;

// A picture where neighbouring pixels differ in every channel, so any shift, flip,
// channel swap or blur shows.
std::uint8_t Channel(int x, int y, int channel)
{
    // The sum wraps at 256. For x = 1, y = 2 and channel 1 it is 7 + 26 + 101 + 2 = 136. The
    // product term is needed because a shift by 13 columns and 7 rows the other way leaves x * 7 +
    // y * 13 unchanged.
    return static_cast<std::uint8_t>((x * 7 + y * 13 + channel * 101 + (x * y) % 37) & 0xFF);
}

// Rows run from the top down without padding, 320 * 4 = 1280 bytes each.
std::vector<std::uint8_t> BgraPattern()
{
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            // B, G, R, then a filler byte that must not show.
            texels.insert(texels.end(), {Channel(x, y, 2), Channel(x, y, 1), Channel(x, y, 0), static_cast<std::uint8_t>(x % 3)});
        }
    }
    return texels;
}

std::uint16_t Rgb565At(int x, int y)
{
    // Keeps the upper five, six and five bits. At (1, 2) the channels are 35, 136 and 237, which
    // become 4, 34 and 29 and pack to 0x245D.
    return static_cast<std::uint16_t>(((Channel(x, y, 0) >> 3) << 11) | ((Channel(x, y, 1) >> 2) << 5) | (Channel(x, y, 2) >> 3));
}

class Renderer : public SdlFixture {
protected:
    // Covers the whole window, so a texture of WIDTH by HEIGHT is shown without scaling. The image
    // is returned so that a test can swap the texture later.
    Oak::Image& ShowTexture(std::shared_ptr<Oak::Texture> texture)
    {
        Oak::Image& image = PlaceObject("picture", 0, 0, WIDTH, HEIGHT).AddComponent<Oak::Image>();
        image.SetTexture(std::move(texture));
        return image;
    }

    // Counts pixels rather than channels and allows no tolerance. The capture is indexed by WIDTH
    // and HEIGHT, so it must hold at least that many pixels.
    int Mismatches(const std::vector<std::uint8_t>& rgb, const std::function<std::array<std::uint8_t, 3>(int, int)>& expected)
    {
        int mismatches = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                std::array<std::uint8_t, 3> want = expected(x, y);
                const std::uint8_t* got = &rgb[(static_cast<std::size_t>(y) * WIDTH + x) * 3];
                mismatches += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] ? 1 : 0;
            }
        }
        return mismatches;
    }
};

// Counts pixels that are not black inside a rectangle of a capture (top row first).
int LitPixels(const std::vector<std::uint8_t>& rgb, int width, int x0, int y0, int x1, int y1)
{
    // The right and bottom limits are exclusive: x0 = 150 and x1 = 170 cover 20 columns.
    int lit = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            lit += p[0] + p[1] + p[2] > 0 ? 1 : 0;
        }
    }
    return lit;
}

} // namespace

TEST_F(Renderer, AByteTextureAtScaleOneReproducesItsTexelsExactly)
{
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(WIDTH, HEIGHT, Oak::TextureFormat::BGRA32, true);
    ASSERT_TRUE(texture->Upload(BgraPattern()));
    ShowTexture(texture);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    // Asserted, not just expected, because the comparison below would read past the end of a
    // smaller capture.
    ASSERT_EQ(width, WIDTH);
    ASSERT_EQ(height, HEIGHT);
    EXPECT_EQ(Mismatches(rgb, [](int x, int y) { return std::array{Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2)}; }), 0);
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}

TEST_F(Renderer, PaddedRowsAreReadWhereTheyStart)
{
    const std::size_t row = WIDTH * 4;
    std::vector<std::uint8_t> tight = BgraPattern();
    Oak::Image& image = ShowTexture(nullptr);
    // Reuses one image for each texture, so a picture from an earlier round cannot cover the one
    // being checked.
    auto mismatchesShown = [&](std::shared_ptr<Oak::Texture> texture) {
        image.SetTexture(std::move(texture));
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
        EXPECT_EQ(width, WIDTH);
        return Mismatches(rgb, [](int x, int y) { return std::array{Channel(x, y, 0), Channel(x, y, 1), Channel(x, y, 2)}; });
    };
    // Padding of whole texels, and a stride that is no whole number of them.
    for (std::size_t stride : {row + 12, row + 3}) {
        SCOPED_TRACE(stride);
        // The last row needs no padding, so this is the shortest buffer that fits the stride: 1292
        // * 223 + 1280 = 289396 bytes for the first one. The 0xEE filler appears as wrong pixels
        // if a row is read from the wrong place.
        std::vector<std::uint8_t> padded(stride * (HEIGHT - 1) + row, 0xEE);
        for (std::size_t y = 0; y < HEIGHT; ++y) {
            std::copy_n(tight.begin() + std::ptrdiff_t(y * row), row, padded.begin() + std::ptrdiff_t(y * stride));
        }
        std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(WIDTH, HEIGHT, Oak::TextureFormat::BGRA32, true);
        EXPECT_FALSE(texture->UploadRows(std::span(padded).first(padded.size() - 1), stride)) << "one byte short";
        EXPECT_FALSE(texture->UploadRows(padded, row - 1)) << "rows that overlap";
        ASSERT_TRUE(texture->UploadRows(padded, stride));
        EXPECT_EQ(mismatchesShown(texture), 0);
    }
    // The next upload of tight rows is read as tight.
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(WIDTH, HEIGHT, Oak::TextureFormat::BGRA32, true);
    ASSERT_TRUE(texture->Upload(tight));
    EXPECT_EQ(mismatchesShown(texture), 0);
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}

TEST_F(Renderer, A565TextureAtScaleOneReproducesItsTexelsExactly)
{
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            std::uint16_t value = Rgb565At(x, y);
            // The low byte comes first, so 0x245D is stored as 0x5D, 0x24.
            texels.push_back(static_cast<std::uint8_t>(value & 0xFF));
            texels.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(WIDTH, HEIGHT, Oak::TextureFormat::RGB565, true);
    ASSERT_TRUE(texture->Upload(texels));
    ShowTexture(texture);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(WIDTH * HEIGHT * 3));
    int mismatches = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            std::uint16_t v = Rgb565At(x, y);
            const std::uint8_t* got = &rgb[(static_cast<std::size_t>(y) * WIDTH + x) * 3];
            // The texel has five or six bits a channel and the capture has eight, so the two
            // cannot be compared byte for byte.
            mismatches += KestrelTest::ShowsRgb565(got, v) ? 0 : 1;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Renderer, BilinearFilteringBlendsNeighbouringTexels)
{
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(2, 1, Oak::TextureFormat::BGRA32, true);
    // One black and one white texel are stretched over 320 pixels, which puts their centres at
    // columns 80 and 240. Column 160 lies midway and should come out near 128. Without blending it
    // would be 0 or 255, well outside the limits below.
    const std::uint8_t texels[] = {0, 0, 0, 255, 255, 255, 255, 255};
    texture->Upload(texels);
    texture->SetFilter(Oak::FilterMode::Bilinear);
    ShowTexture(texture);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    // Halfway across, the picture is grey rather than black or white.
    std::uint8_t middle = rgb[(static_cast<std::size_t>(HEIGHT / 2) * WIDTH + WIDTH / 2) * 3];
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 195);
}

TEST_F(Renderer, AShortUploadIsRefusedAndATextureOfNoSizeIsNotMade)
{
    KestrelTest::LogCapture logs;
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(4, 4, Oak::TextureFormat::RGB565, false);
    // Sixteen texels of two bytes need 32 bytes, and this has 31.
    std::vector<std::uint8_t> tooShort(4 * 4 * 2 - 1);
    EXPECT_FALSE(texture->Upload(tooShort));
    EXPECT_EQ(Gl().CreateTexture(0, 10, Oak::TextureFormat::BGRA32, false), nullptr);
    // The text looked for is the refused size, 0 by 10, not a hexadecimal number.
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "0x10"), 1);
}

TEST_F(Renderer, AShaderThatDoesNotCompileIsReportedAndNotMade)
{
    KestrelTest::LogCapture logs;
    // Neither source declares fragColor, so CreateShader has to supply the declaration. That the
    // red one compiles shows that the undeclared name is what breaks this one.
    EXPECT_EQ(Gl().CreateShader("broken", "void main() { fragColor = nonsense; }"), nullptr);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "broken"), 1);
    EXPECT_NE(Gl().CreateShader("red", "void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }"), nullptr);
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}

TEST_F(Renderer, AMaterialsShaderDecidesHowTheImageIsDrawnAndCanBeSwapped)
{
    Oak::Image& image = PlaceObject("square", 100, 100, 50, 50).AddComponent<Oak::Image>();
    image.GetMaterial().SetShader(Gl().CreateShader("red", "void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }"));
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    // 125,125 from the lower left is row height - 1 - 125 from the top.
    const std::uint8_t* centre = &rgb[(static_cast<std::size_t>(HEIGHT - 1 - 125) * WIDTH + 125) * 3];
    // Converted to int because bytes would be printed as characters when the comparison fails.
    EXPECT_THAT(std::vector<int>(centre, centre + 3), testing::ElementsAre(255, 0, 0));

    image.GetMaterial().SetShader(Gl().CreateShader("green", "void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }"));
    rgb = CaptureFrame(width, height);
    // The assignment to rgb can move its storage, so the pointer has to be taken again.
    centre = &rgb[(static_cast<std::size_t>(HEIGHT - 1 - 125) * WIDTH + 125) * 3];
    EXPECT_THAT(std::vector<int>(centre, centre + 3), testing::ElementsAre(0, 255, 0));
}

TEST_F(Renderer, RotationAndAlphaShapeWhatIsDrawn)
{
    // A wide bar turned by 90 degrees about its centre stands upright.
    Oak::GameObject& bar = PlaceObject("bar", 60, 102, 200, 20);
    // With the pivot in the middle, the position means the centre of the bar, so it is set again
    // to (160, 112), the middle of the window. Turned, the bar covers columns 150 to 170 and rows
    // 12 to 212.
    bar.GetRectTransform().pivot = {0.5f, 0.5f};
    bar.GetRectTransform().anchoredPosition = {160, 112};
    bar.GetRectTransform().localRotation = 90.0f;
    Oak::Image& image = bar.AddComponent<Oak::Image>();
    image.SetColor(Oak::Color{1.0f, 1.0f, 1.0f, 0.5f});
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    EXPECT_EQ(LitPixels(rgb, width, 0, 0, 140, HEIGHT), 0) << "nothing left of the upright bar";
    // The rectangle checked is 20 by 180, or 3600 pixels, and lies within the bar. The limit
    // leaves room for soft edges.
    EXPECT_GT(LitPixels(rgb, width, 150, 20, 170, 200), 3000);
    std::uint8_t half = rgb[(static_cast<std::size_t>(112) * WIDTH + 160) * 3];
    EXPECT_NEAR(half, 128, 2) << "half-transparent white over black";
}

TEST_F(Renderer, TextIsDrawnInsideItsRectangleAndMeasured)
{
    float shortWidth = Gl().MeasureText("Kes", 24);
    float longWidth = Gl().MeasureText("Kestrel", 24);
    EXPECT_GT(shortWidth, 10.0f);
    EXPECT_GT(longWidth, shortWidth);
    EXPECT_GT(Gl().MeasureText("Zoë ★ 日本", 24), 0.0f) << "text beyond ASCII";

    struct Label : Oak::Graphic {
        void Draw(Oak::Renderer& renderer, const Oak::Rect& rect, const Oak::DrawState& state) override
        {
            renderer.DrawText("Kestrel", rect, {32, Oak::Color::White()}, state.transform);
        }
    };
    PlaceObject("label", 20, 100, 280, 40).AddComponent<Label>();
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb = CaptureFrame(width, height);
    // The label reaches from 100 to 140 above the bottom edge, which is rows 84 to 124 counted
    // from the top.
    int inside = LitPixels(rgb, width, 20, HEIGHT - 140, 300, HEIGHT - 100);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(LitPixels(rgb, width, 0, 0, WIDTH, HEIGHT), inside) << "nothing drawn outside the rectangle";
}

TEST_F(Renderer, TheGlyphAtlasStartsOverWhenFull)
{
    // Many sizes of many glyphs overflow one atlas several times.
    for (int size = 20; size < 200; size += 6) {
        // The loop goes through 30 sizes, from 20 to 194, with 36 characters each: 1080 different
        // glyph images.
        EXPECT_GT(Gl().MeasureText("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", size), 0.0f);
    }
    EXPECT_EQ(Gl().TakeErrorCount(), 0);
}

TEST_F(Renderer, AScreenshotLoadsBackAsAPicture)
{
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(WIDTH, HEIGHT, Oak::TextureFormat::BGRA32, true);
    texture->Upload(BgraPattern());
    ShowTexture(texture);
    std::filesystem::path file = data.Path() / "shot.png";
    // Asks for the capture without drawing. The file is there to load once the next frame has run.
    ASSERT_TRUE(Gl().CaptureNextFrame(file));
    RunFrames(1);
    std::shared_ptr<Oak::Texture> picture = Gl().LoadPicture(file);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), WIDTH);
    EXPECT_EQ(picture->Height(), HEIGHT);

    KestrelTest::LogCapture logs;
    EXPECT_EQ(Gl().LoadPicture(data.Path() / "missing.png"), nullptr);
    EXPECT_EQ(logs.Count(Oak::LogLevel::Error, "missing.png"), 1);
}

TEST_F(Renderer, TheScreenFollowsTheWindowsSize)
{
    EXPECT_EQ(Oak::Screen::Width(), WIDTH);
    EXPECT_EQ(Oak::Screen::Height(), HEIGHT);
    Backend().SetWindowSize(640, 480);
    // The new size has to reach the screen within two frames of the request.
    RunFrames(2);
    EXPECT_EQ(Oak::Screen::Width(), 640);
    EXPECT_EQ(Oak::Screen::Height(), 480);
}

TEST_F(Renderer, GraphicsAreDrawnAfterLateUpdateAndBeforeTheEndOfTheFrame)
{
    struct Recorder : Oak::Graphic {
        std::vector<std::string>* calls;
        explicit Recorder(std::vector<std::string>* log) : calls(log) {}
        void Update() override { calls->push_back("Update"); }
        void LateUpdate() override { calls->push_back("LateUpdate"); }
        void Draw(Oak::Renderer&, const Oak::Rect&, const Oak::DrawState&) override { calls->push_back("Draw"); }
        // The routine reaches its first wait during Start, before the frame is drawn, so the first
        // frame already ends with an "EndOfFrame" entry.
        void Start() override { StartRoutine(AtEnd()); }
        Oak::Routine AtEnd()
        {
            while (true) {
                co_await Oak::WaitForEndOfFrame{};
                calls->push_back("EndOfFrame");
            }
        }
    };
    std::vector<std::string> calls;
    PlaceObject("recorder", 0, 0, 10, 10).AddComponent<Recorder>(&calls);
    // The second frame shows that the loop resumes once a frame and goes back to waiting in
    // between.
    RunFrames(2);
    EXPECT_THAT(calls, testing::ElementsAre("Update", "LateUpdate", "Draw", "EndOfFrame", "Update", "LateUpdate", "Draw", "EndOfFrame"));
}

TEST_F(Renderer, TheFullscreenToggleFillsTheDisplayAndComesBack)
{
    Backend().ToggleFullscreen();
    RunFrames(2);
    // The private display is 1920 by 1080.
    EXPECT_EQ(Oak::Screen::Width(), 1920);
    EXPECT_EQ(Oak::Screen::Height(), 1080);
    // The window's earlier size must survive the switch, since leaving fullscreen is expected to
    // bring back 320 by 224.
    Backend().ToggleFullscreen();
    RunFrames(2);
    EXPECT_EQ(Oak::Screen::Width(), WIDTH);
    EXPECT_EQ(Oak::Screen::Height(), HEIGHT);
}
