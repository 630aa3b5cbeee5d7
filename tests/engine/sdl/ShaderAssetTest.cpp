/*
 * Checks the picture shaders in two ways. The first test wraps each body as desktop GLSL and as
 * GLSL ES and runs both through glslangValidator; the second draws a textured image with each one
 * and looks for GL errors and a visible result. Both read the bodies from the assets folder by the
 * names in one list.
 */
#include "tests/support/SdlFixture.h"

#include "engine/Application.h"
#include "engine/Image.h"
#include "tests/support/Process.h"

#include <fstream>
#include <sstream>

using KestrelTest::SdlFixture;

namespace {

// Listed by hand: a shader left out here is not tested.
const char* const PICTURE_SHADERS[] = {"plain", "crt_horizontal", "crt_vertical", "lcd"};

// A missing file gives an empty string, which the first test stops on before compiling.
std::string ReadShader(const std::string& name)
{
    std::ifstream in(Oak::Application::AssetsFolder() / "shaders" / (name + ".frag"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the reference GLSL compiler on a full source; true when it compiles.
bool CompilesWithGlslang(const std::string& source, const std::filesystem::path& scratch, const char* stage = "frag")
{
    // The temporary stream closes at the end of the statement, so the source is written out before
    // the validator reads it.
    std::ofstream(scratch) << source;
    auto result = KestrelTest::RunProgram("/usr/bin/glslangValidator", {"-S", stage, scratch.string()});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return result.status == 0;
}

class PictureShaders : public SdlFixture {
protected:
    PictureShaders() : SdlFixture(640, 480) {}
};

} // namespace

TEST_F(PictureShaders, EachCompilesAsDesktopGlslAndAsGlslEs)
{
    for (const char* name : PICTURE_SHADERS) {
        SCOPED_TRACE(name);
        std::string body = ReadShader(name);
        ASSERT_FALSE(body.empty());
        EXPECT_TRUE(CompilesWithGlslang(Oak::GlShader::FragmentSource(Oak::GlShader::Dialect::Desktop330, body), data.Path() / "desktop.frag"));
        EXPECT_TRUE(CompilesWithGlslang(Oak::GlShader::FragmentSource(Oak::GlShader::Dialect::Es300, body), data.Path() / "es.frag"));
    }
    EXPECT_TRUE(CompilesWithGlslang(Oak::GlShader::VertexSource(Oak::GlShader::Dialect::Es300), data.Path() / "es.vert", "vert"));
}

TEST_F(PictureShaders, EachDrawsAPictureWithoutGlErrorsAtSeveralWindowSizes)
{
    std::shared_ptr<Oak::Texture> texture = Gl().CreateTexture(320, 224, Oak::TextureFormat::BGRA32, true);
    texture->Upload(std::vector<std::uint8_t>(texture->SizeInBytes(), 200));
    Oak::GameObject& object = Main().CreateGameObject("picture");
    object.GetRectTransform().Fill();
    Oak::Image& image = object.AddComponent<Oak::Image>();
    image.SetTexture(texture);
    for (const char* name : PICTURE_SHADERS) {
        SCOPED_TRACE(name);
        std::shared_ptr<Oak::Shader> shader = Gl().CreateShader(name, ReadShader(name));
        ASSERT_NE(shader, nullptr);
        image.GetMaterial().SetShader(shader);
        // The picture's own size, two larger ones, and a tall, odd one that is no whole multiple
        // of it.
        for (auto [width, height] : {std::pair{320, 224}, {640, 480}, {1280, 720}, {333, 1001}}) {
            Backend().SetWindowSize(width, height);
            RunFrames(1);
            EXPECT_EQ(Gl().TakeErrorCount(), 0) << width << "x" << height;
        }
        int w = 0;
        int h = 0;
        std::vector<std::uint8_t> rgb = CaptureFrame(w, h);
        // The capture is named after the test, so it is moved away before the next shader
        // overwrites it. Renaming the test means changing this name too.
        std::filesystem::rename(ArtifactFolder() / "EachDrawsAPictureWithoutGlErrorsAtSeveralWindowSizes.png",
                                ArtifactFolder() / (std::string("shader-") + name + ".png"));
        long long sum = 0;
        for (std::uint8_t value : rgb) {
            sum += value;
        }
        // The mean byte must be above 60, so a black frame fails, and so does an empty one, as 0
        // is not greater than 0.
        EXPECT_GT(sum, static_cast<long long>(rgb.size()) * 60) << "the picture shows";
    }
}
