#include "engine/CanvasGroup.h"
#include "engine/Screen.h"
#include "engine/ScreenSpace.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiArt.h"
#include "tests/engine/ui/UiFixture.h"

#include <gmock/gmock.h>

using Oak::HeadlessRenderer;
using Oak::Rect;
using Oak::Vector2;
using testing::ElementsAre;

namespace {

class Drawing : public KestrelTest::UiFixture {
protected:
    HeadlessRenderer& Renderer() { return host.Backend().GetHeadlessRenderer(); }
    // Screen corners of a drawn item: bottom left and top right.
    static std::pair<Vector2, Vector2> Span(const Oak::DrawItem& item)
    {
        Vector2 corners[4];
        item.Corners(corners);
        return {corners[0], corners[3]};
    }
};

#define EXPECT_NEAR_V(actual, x_, y_)         \
    do {                                      \
        Vector2 at_ = (actual);               \
        EXPECT_NEAR(at_.x, (x_), 1e-3f);       \
        EXPECT_NEAR(at_.y, (y_), 1e-3f);       \
    } while (false)

} // namespace

TEST_F(Drawing, GroupAlphaFadesEverythingUnderItAndAWhollyTransparentGroupDrawsNothing)
{
    Oak::GameObject& panel = Place("Panel", {100, 100, 400, 300});
    auto& group = panel.AddComponent<Oak::CanvasGroup>();
    group.SetAlpha(0.5f);
    Oak::Image& back = panel.AddComponent<Oak::Image>();
    back.SetColor(Oak::Color{1, 1, 1, 0.8f});
    Oak::GameObject& inner = Place("Inner", {10, 10, 50, 50}, &panel);
    inner.AddComponent<Oak::CanvasGroup>().SetAlpha(0.5f);
    inner.AddComponent<Oak::Image>();
    Oak::Text& label = Place("Label", {10, 100, 200, 40}, &panel).AddComponent<Oak::Text>();
    label.SetText("Half");
    host.RunFrames(1);

    ASSERT_EQ(Renderer().Items().size(), 2u);
    EXPECT_FLOAT_EQ(Renderer().Items()[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(Renderer().Items()[1].color.a, 0.25f) << "groups multiply down the hierarchy";
    ASSERT_EQ(Renderer().Texts().size(), 1u);
    EXPECT_FLOAT_EQ(Renderer().Texts()[0].style.color.a, 0.5f);

    group.SetAlpha(0.0f);
    host.RunFrames(1);
    EXPECT_TRUE(Renderer().Items().empty());
    EXPECT_TRUE(Renderer().Texts().empty());
}

TEST_F(Drawing, ScaleAndTurnApplyToChildrenAndTextIsDrawnAtTheSizeShown)
{
    Oak::GameObject& panel = Place("Panel", {200, 200, 400, 200});
    panel.GetRectTransform().pivot = {0.5f, 0.5f};
    panel.GetRectTransform().anchoredPosition = {400, 300};
    panel.GetRectTransform().localScale = {2.0f, 2.0f};
    Oak::GameObject& child = Place("Child", {0, 0, 100, 50}, &panel);
    child.AddComponent<Oak::Image>();
    Oak::Text& label = Place("Label", {0, 100, 400, 50}, &panel).AddComponent<Oak::Text>();
    label.Style().size = 20;
    label.SetText("Grown");
    host.RunFrames(1);

    // The panel spans 200..600 x 200..400 unscaled; doubled about its centre 400,300.
    ASSERT_EQ(Renderer().Items().size(), 1u);
    auto [low, high] = Span(Renderer().Items()[0]);
    EXPECT_NEAR_V(low, 0, 100);
    EXPECT_NEAR_V(high, 200, 200);
    ASSERT_EQ(Renderer().Texts().size(), 1u);
    EXPECT_EQ(Renderer().Texts()[0].style.size, 40);
    EXPECT_FLOAT_EQ(Renderer().Texts()[0].rect.width, 800.0f);

    // A quarter turn of the panel stands the child up, left of the centre.
    panel.GetRectTransform().localScale = {1.0f, 1.0f};
    panel.GetRectTransform().localRotation = 90.0f;
    host.RunFrames(1);
    Rect turned = Renderer().Items()[0].transform.Bounds(Renderer().Items()[0].rect);
    EXPECT_NEAR(turned.x, 450.0f, 1e-3f);
    EXPECT_NEAR(turned.y, 100.0f, 1e-3f);
    EXPECT_NEAR(turned.width, 50.0f, 1e-3f);
    EXPECT_NEAR(turned.height, 100.0f, 1e-3f);
}

TEST_F(Drawing, AMaskClipsWhatIsUnderItAndOnlyThat)
{
    Oak::GameObject& view = Place("View", {100, 100, 200, 100});
    view.AddComponent<Oak::RectMask>();
    Place("Row", {0, 50, 200, 80}, &view).AddComponent<Oak::Image>();
    Place("After", {500, 500, 10, 10}).AddComponent<Oak::Image>();
    host.RunFrames(1);
    ASSERT_EQ(Renderer().ItemClips().size(), 2u);
    ASSERT_TRUE(Renderer().ItemClips()[0].has_value());
    EXPECT_EQ(*Renderer().ItemClips()[0], (Rect{100, 100, 200, 100}));
    EXPECT_FALSE(Renderer().ItemClips()[1].has_value());
}

TEST_F(Drawing, ImagesFillFromTheLeftAndNineSlicesKeepTheirCorners)
{
    Oak::Image& bar = Place("Bar", {100, 100, 400, 20}).AddComponent<Oak::Image>();
    bar.SetFillAmount(0.25f);
    host.RunFrames(1);
    ASSERT_EQ(Renderer().Items().size(), 1u);
    EXPECT_FLOAT_EQ(Renderer().Items()[0].rect.width, 100.0f);
    EXPECT_FLOAT_EQ(Renderer().Items()[0].uv.width, 0.25f);
    bar.SetFillAmount(-3.0f);
    host.RunFrames(1);
    EXPECT_TRUE(Renderer().Items().empty()) << "clamped to empty";

    bar.SetFillAmount(1.0f);
    Oak::UiArt::Current().MakeRounded(bar, 8.0f);
    host.RunFrames(1);
    const auto& items = Renderer().Items();
    ASSERT_EQ(items.size(), 9u);
    // Corners 8 units square (16 texels at half a unit each), the middle stretched.
    EXPECT_EQ(items[0].rect, (Rect{100, 100, 8, 8}));
    EXPECT_EQ(items[4].rect, (Rect{108, 108, 384, 4}));
    EXPECT_EQ(items[8].rect, (Rect{492, 112, 8, 8}));
    EXPECT_FLOAT_EQ(items[0].uv.width, 16.0f / Oak::UiArt::SIZE);
}

TEST_F(Drawing, NeighboursSharingTexturesAreOneDrawCallNotOnePerObject)
{
    auto picture = host.Backend().GetRenderer().CreateTexture(4, 4, Oak::TextureFormat::BGRA32, false);
    for (int i = 0; i < 40; ++i) {
        Oak::GameObject& card = Place("Card", {static_cast<float>(i % 8) * 150, static_cast<float>(i / 8) * 140, 140, 130});
        Oak::UiArt::Current().MakeRounded(card.AddComponent<Oak::Image>(), 12.0f);
        Place("Picture", {10, 40, 120, 80}, &card).AddComponent<Oak::Image>().SetTexture(picture);
        Oak::Text& title = Place("Title", {10, 10, 120, 30}, &card).AddComponent<Oak::Text>();
        title.SetText("Card " + std::to_string(i));
    }
    host.RunFrames(2);
    EXPECT_EQ(Renderer().DrawCallsLastFrame(), 1) << "panel art, one picture and the glyphs fit one batch";

    // Forty pictures of their own: eight textures to a batch.
    for (int i = 0; i < 40; ++i) {
        main->GetRoot(static_cast<std::size_t>(i)).GetChild(0).GetComponent<Oak::Image>()->SetTexture(
            host.Backend().GetRenderer().CreateTexture(4, 4, Oak::TextureFormat::BGRA32, false));
    }
    host.RunFrames(1);
    EXPECT_GE(Renderer().DrawCallsLastFrame(), 6);
    EXPECT_LE(Renderer().DrawCallsLastFrame(), 7);
}

TEST(TextLayout, WrapsAtSpacesBreaksLongWordsAndEndsInAnEllipsisWhenCut)
{
    // The headless renderer measures half the size per character: 10 wide at size 20.
    HeadlessRenderer renderer;
    struct Case {
        const char* text;
        bool wrap;
        bool ellipsis;
        float width;
        float height;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", true, false, 80, 200, {"one two", "three"}},
        {"one two three", false, false, 80, 200, {"one two three"}},
        {"abcdefghijkl", true, false, 50, 200, {"abcde", "fghij", "kl"}},
        {"first\nsecond line", true, false, 200, 200, {"first", "second line"}},
        {"one two three four", true, true, 80, 50, {"one two", "three…"}},
        {"a very long title", false, true, 80, 25, {"a very…"}},
        {"fits", false, true, 80, 25, {"fits"}},
        {"日本語のテキスト", false, true, 50, 25, {"日本語の…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Oak::Text text;
        text.Style().size = 20;
        text.SetText(c.text);
        text.SetWrap(c.wrap);
        text.SetOverflow(c.ellipsis ? Oak::TextOverflow::Ellipsis : Oak::TextOverflow::Overflow);
        EXPECT_EQ(text.LayOut(renderer, c.width, c.height, 1.0f), c.lines);
    }
}

TEST(CanvasScaler, MatchesWidthAndHeightHalfwaySoEveryScreenHoldsTheReferenceLayout)
{
    struct Case {
        int width;
        int height;
        float factor;
    };
    for (Case c : {Case{1280, 720, 1.0f}, Case{3840, 2160, 3.0f}, Case{800, 600, 0.7217f}, Case{720, 1280, 1.0f}, Case{2560, 720, 1.4142f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Oak::TestHost host;
        Oak::Scene* scene = nullptr;
        host.Scenes().Register("Main", [&scene](Oak::Scene& built) { scene = &built; });
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
        Oak::Screen::SetSize(c.width, c.height);
        Oak::GameObject& canvas = scene->CreateGameObject("Canvas");
        auto& scaler = canvas.AddComponent<Oak::CanvasScaler>();
        Oak::GameObject& corner = canvas.CreateChild("TopRight");
        corner.GetRectTransform().anchorMin = corner.GetRectTransform().anchorMax = {1.0f, 1.0f};
        corner.GetRectTransform().sizeDelta = {100, 100};
        corner.GetRectTransform().pivot = {1.0f, 1.0f};
        host.RunFrames(1);
        EXPECT_NEAR(scaler.GetScaleFactor(), c.factor, 1e-3f);
        Rect covered = Oak::ScreenSpace::RectOf(canvas);
        EXPECT_NEAR(covered.width, static_cast<float>(c.width), 0.01f);
        EXPECT_NEAR(covered.height, static_cast<float>(c.height), 0.01f);
        // A corner piece stays in its corner at its scaled size.
        Rect piece = Oak::ScreenSpace::RectOf(corner);
        EXPECT_NEAR(piece.x + piece.width, static_cast<float>(c.width), 0.01f);
        EXPECT_NEAR(piece.width, 100.0f * c.factor, 0.01f);
    }
}
