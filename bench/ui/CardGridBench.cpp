#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/headless/TestHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiBuilder.h"
#include "ui/CustomGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Four columns of 300x150 cards on the 1280x720 screen: four rows and the top half of a
// fifth are in sight, and the grid keeps those twenty cells switched on.
constexpr Oak::Vector2 CARD{300.0f, 150.0f};
constexpr int ON_SCREEN = 20;

// Two full-screen scroll views, each holding a grid of cards (each a button with a
// picture of its own, a title and two lines of text, as the game lists show them): one of
// twenty cards and one of a thousand. One is switched on at a time.
class CardGrids {
public:
    CardGrids()
    {
        m_host.Scenes().Register("Cards", [this](Oak::Scene& scene) {
            m_twenty = Build(scene, "Twenty", ON_SCREEN, m_canvases[0]);
            m_thousand = Build(scene, "Thousand", 1000, m_canvases[1]);
        });
        m_host.Scenes().LoadSceneAsync("Cards");
        m_host.RunFrames(1);
        m_host.Backend().GetHeadlessRenderer().SetRecording(false);
    }

    // Switches to one grid and lets it settle.
    void Show(bool thousand)
    {
        m_canvases[1]->SetActive(thousand);
        m_canvases[0]->SetActive(!thousand);
    }
    void RunFrame() { m_host.RunFrames(1); }
    int DrawCalls() { return m_host.Backend().GetHeadlessRenderer().DrawCallsLastFrame(); }
    // The cards switched on in a grid.
    static int ActiveCards(const Oak::GameObject& content)
    {
        int active = 0;
        for (std::size_t i = 0; i < content.ChildCount(); ++i) {
            active += content.GetChild(i).IsActiveSelf() ? 1 : 0;
        }
        return active;
    }
    bool EachShowsTwenty() const { return ActiveCards(*m_twenty) == ON_SCREEN && ActiveCards(*m_thousand) == ON_SCREEN; }

private:
    // Returns the grid's panel.
    Oak::GameObject* Build(Oak::Scene& scene, const std::string& name, int cards, Oak::GameObject*& canvasMade)
    {
        Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, name);
        canvasMade = &canvas;
        Oak::ScrollRect& view = Oak::UiBuilder::CreateScrollView(canvas, "List", {1280.0f, 720.0f});
        Oak::GameObject* content = view.GetContent();
        Oak::Renderer& renderer = m_host.Backend().GetRenderer();
        const std::vector<std::uint8_t> texels(64 * 64 * 4, 0x80);
        for (int i = 0; i < cards; ++i) {
            const std::string number = std::to_string(i + 1);
            Oak::Button& card = Oak::UiBuilder::CreateButton(*content, "Card " + number, "Game " + number, CARD);
            std::shared_ptr<Oak::Texture> picture = renderer.CreateTexture(64, 64, Oak::TextureFormat::BGRA32, true);
            picture->Upload(texels);
            Oak::Image& image = Oak::UiBuilder::CreateImage(card.GetGameObject(), "Picture", {96.0f, 96.0f}, picture);
            image.GetRectTransform().anchoredPosition = {-90.0f, 0.0f};
            Oak::UiBuilder::CreateText(card.GetGameObject(), "Year", "1987 · Capcom", 18, {170.0f, 24.0f})
                .GetRectTransform()
                .anchoredPosition = {55.0f, -20.0f};
            Oak::UiBuilder::CreateText(card.GetGameObject(), "Players", "2 players, " + number + " plays", 18, {170.0f, 24.0f})
                .GetRectTransform()
                .anchoredPosition = {55.0f, -45.0f};
            Oak::Text* title = Oak::UiBuilder::LabelOf(card.GetGameObject());
            title->GetRectTransform().sizeDelta = {170.0f, 30.0f};
            title->GetRectTransform().anchoredPosition = {55.0f, 25.0f};
        }
        CustomGrid& grid = content->AddComponent<CustomGrid>();
        grid.CellSize = CARD;
        grid.Refresh();
        return content;
    }

    Oak::TestHost m_host{Oak::TestHost::Options{.dataDir = std::nullopt, .workerThreads = 1, .paced = false}};
    Oak::GameObject* m_canvases[2]{};
    Oak::GameObject* m_twenty = nullptr;
    Oak::GameObject* m_thousand = nullptr;
};

// Each iteration runs one frame with the grid of twenty on screen and one with the grid of
// a thousand, timing each (the scripts' updates with the grid's visibility pass, the walk
// over what is switched on, and drawing), so both see the machine at the same moment.
void BM_ThousandCardsAgainstTwenty(benchmark::State& state)
{
    CardGrids grids;
    for (bool thousand : {false, true}) {
        grids.Show(thousand);
        grids.RunFrame();
        grids.RunFrame();
    }
    if (!grids.EachShowsTwenty()) {
        state.SkipWithError("a grid does not keep exactly the cards in sight switched on");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration times[2]{};
    for (auto _ : state) {
        for (bool thousand : {false, true}) {
            state.PauseTiming();
            grids.Show(thousand);
            state.ResumeTiming();
            Clock::time_point start = Clock::now();
            grids.RunFrame();
            times[thousand ? 1 : 0] += Clock::now() - start;
        }
    }
    const double frames = static_cast<double>(state.iterations());
    auto micros = [frames](Clock::duration total) {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(total).count()) / frames / 1000.0;
    };
    state.counters["twenty_us"] = micros(times[0]);
    state.counters["thousand_us"] = micros(times[1]);
    state.counters["thousand_to_twenty"] = times[0].count() > 0 ? micros(times[1]) / micros(times[0]) : 0.0;
    // The last frame drawn was a full screen of the thousand.
    state.counters["draw_calls"] = grids.DrawCalls();
}
BENCHMARK(BM_ThousandCardsAgainstTwenty)->Unit(benchmark::kMicrosecond);

} // namespace
