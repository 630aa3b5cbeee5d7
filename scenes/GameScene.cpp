/*
 * Assembles the game screen around one EmulatorCore on the root object. Picture and speaker are
 * made only with a window, while the debug text, touch controls, network panel and overlay are
 * built either way. The core is given its outputs through setters, and the network panel and
 * overlay are given or find the core, so it has to be created first.
 */
#include "scenes/GameScene.h"

#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/OakUtils.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiBuilder.h"
#include "libretro/Display.h"
#include "libretro/Speaker.h"
#include "netplay/EmulatorCore.h"
#include "scenes/InGameOverlay.h"
#include "scenes/TouchControlsLayout.h"
#include "ui/NetworkPanel.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Returns null after logging when the file cannot be opened. AddDisplay passes that null on to the
// display, so one missing shader does not stop the scene from being built.
std::shared_ptr<Oak::Shader> LoadShader(Oak::Renderer& renderer, const std::string& name)
{
    std::filesystem::path file = Oak::Application::AssetsFolder() / "shaders" / (name + ".frag");
    std::ifstream in(file);
    if (!in) {
        OakUtils::LogError("The picture shader " + file.string() + " cannot be read");
        return nullptr;
    }
    return renderer.CreateShader(name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

} // namespace

// Needs a running engine, whose renderer creates the shaders. Each call reads the four files
// again.
Libretro::Display& GameScene::AddDisplay(Oak::GameObject& parent)
{
    // Centred; the display sizes and turns it to the picture.
    Oak::GameObject& picture = parent.CreateChild("Display");
    picture.AddComponent<Oak::Image>();
    auto& display = picture.AddComponent<Libretro::Display>();
    Oak::Renderer& renderer = Oak::Engine::Current().GetBackend().GetRenderer();
    // The arguments go by position and share one type, so a swapped pair would compile and show
    // the wrong look.
    display.SetShaders(LoadShader(renderer, "plain"), LoadShader(renderer, "crt_horizontal"), LoadShader(renderer, "crt_vertical"),
                       LoadShader(renderer, "lcd"));
    return display;
}

namespace {

Libretro::Speaker& AddSpeaker(Oak::GameObject& parent)
{
    Oak::GameObject& sound = parent.CreateChild("Speaker");
    sound.AddComponent<Oak::AudioSource>();
    return sound.AddComponent<Libretro::Speaker>();
}

// Top left, over the picture.
Oak::Text& AddDebugText(Oak::GameObject& parent)
{
    Oak::GameObject& debug = parent.CreateChild("DebugText");
    Oak::RectTransform& rect = debug.GetRectTransform();
    // Anchors and pivot in the top left corner: the text starts 10 to the right of it and 40
    // below.
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 1.0f};
    rect.anchoredPosition = {10.0f, -40.0f};
    rect.sizeDelta = {400.0f, 200.0f};
    auto& text = debug.AddComponent<Oak::Text>();
    text.Style().size = GameScene::DEBUG_TEXT_SIZE;
    text.SetVerticalAlignment(Oak::TextVerticalAlignment::Top);
    return text;
}

// Top right, over the picture, in the toolkit's look; hidden until asked for.
void AddNetworkPanel(Oak::Scene& scene, EmulatorCore& game)
{
    const Oak::Theme& theme = Oak::Theme::Current();
    Oak::GameObject& canvas = Oak::UiBuilder::CreateCanvas(scene, "NetworkCanvas");
    Oak::GameObject& panel = Oak::UiBuilder::CreatePanel(canvas, "NetworkPanel", GameScene::NETWORK_PANEL_SIZE);
    Oak::RectTransform& rect = panel.GetRectTransform();
    rect.anchorMin = rect.anchorMax = rect.pivot = {1.0f, 1.0f};
    rect.anchoredPosition = {-theme.spacing, -theme.spacing};
    Oak::Text& text = Oak::UiBuilder::CreateText(panel, "Figures", "", theme.smallSize, {});
    text.GetRectTransform().Fill();
    // Relative to the stretched size, which leaves one spacing free on each side.
    text.GetRectTransform().sizeDelta = {-2.0f * theme.spacing, -2.0f * theme.spacing};
    text.SetVerticalAlignment(Oak::TextVerticalAlignment::Top);
    // The component is on the canvas and gets the panel as a control, so hiding the panel does not
    // deactivate the component.
    canvas.AddComponent<NetworkPanel>().SetControls({&game, &panel, &text});
}

} // namespace

bool GameScene::HasWindow()
{
    // The pointer form of dynamic_cast gives null for another type, so every backend that is not
    // headless counts as having a window.
    return dynamic_cast<Oak::HeadlessBackend*>(&Oak::Engine::Current().GetBackend()) == nullptr;
}

void GameScene::Build(Oak::Scene& scene)
{
    Oak::GameObject& root = scene.CreateGameObject("Game");
    root.GetRectTransform().Fill();
    auto& game = root.AddComponent<EmulatorCore>();
    if (HasWindow()) {
        game.SetDisplay(&AddDisplay(root));
        game.SetSpeaker(&AddSpeaker(root));
    }
    game.SetDebugOutput(&AddDebugText(root));
    // Under the overlay, so that the menu and the dialogs above take the touches instead.
    game.SetTouchGroup(&TouchControlsLayout::Build(scene));
    AddNetworkPanel(scene, game);
    // Must come after the core is added: the overlay searches the scene's root objects for it and
    // leaves out the leave button when it finds none.
    InGameOverlay::Build(scene);
}
