/*
 * Plays the menu scene in an SDL window with a virtual controller and checks it by focus, captured
 * pixels and laid-out text. The fixture's constructor brings up everything in order: the demo
 * catalogue, the Boot singletons, offline mode, the menu and then the pad. One test walks the
 * cards and starts a game; the other takes the window through six sizes and checks columns, screen
 * bounds and text lines at each.
 */
#include "catalogue/DemoCatalogue.h"
#include "catalogue/RomManager.h"
#include "engine/LayoutWalk.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "net/ServerManager.h"
#include "scenes/MenuScene.h"
#include "shell/EventManager.h"
#include "shell/GameFlowManager.h"
#include "tests/support/SdlFixture.h"
#include "ui/CustomGrid.h"
#include "ui/MenuGameEntry.h"
#include "ui/MenuGameEntryList.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The menu in a 1280x720 window, played with a virtual gamepad.
class MenuWithAGamepad : public KestrelTest::SdlFixture {
protected:
    // The order matters: the ROM manager has its catalogue before a scene loads, and Boot gets a
    // frame to come up before ServerManager::Instance() is used. The menu is loaded additively so
    // that Boot's singletons stay alive beneath it.
    MenuWithAGamepad() : SdlFixture(1280, 720)
    {
        RomManager::SetInstance(std::make_unique<RomManager>(std::make_shared<Oak::FileExplorer>()));
        RomManager::Instance().SetCatalogueSource(&DemoCatalogue::PopulateRomList);
        RomManager::Instance().SetRomPath(DemoCatalogue::WriteArchives(data.Path()).string());
        engine->Scenes().Register("Boot", [](Oak::Scene& scene) {
            Oak::GameObject& root = scene.CreateGameObject("Boot");
            root.CreateChild("GameFlowManager").AddComponent<GameFlowManager>();
            root.CreateChild("EventManager").AddComponent<EventManager>();
            root.CreateChild("ServerManager").AddComponent<ServerManager>();
        });
        engine->Scenes().Register(MenuScene::NAME, &MenuScene::Build);
        engine->Scenes().LoadSceneAsync("Boot");
        RunFrames(1);
        ServerManager::Instance()->SetOfflineMode();
        engine->Scenes().LoadSceneAsync(MenuScene::NAME, Oak::LoadSceneMode::Additive);
        RunFrames(30);
        // The call returns a device index, which can shift as devices come and go, so the instance
        // ID is kept for later calls. EXPECT is used because gtest's ASSERT cannot stand in a
        // constructor.
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickGetDeviceInstanceID(index);
        RunFrames(5);
    }
    // The ROM manager is shared by the whole process, so it is removed before the next test sets
    // its own.
    ~MenuWithAGamepad() override { RomManager::SetInstance(nullptr); }

    // SDL applies a virtual button's state at its next joystick update, so press and release each
    // need frames of their own; set back to back, the press would be lost.
    void Tap(SDL_GameControllerButton button)
    {
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(pad), button, 1);
        RunFrames(3);
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(pad), button, 0);
        RunFrames(3);
    }

    MenuGameEntryList& List()
    {
        return *engine->Scenes().GetSceneByName(MenuScene::NAME)->GetRoot(0).GetComponentInChildren<MenuGameEntryList>();
    }

    SDL_JoystickID pad = -1;
};

} // namespace

TEST_F(MenuWithAGamepad, TheFocusStartsOnTheFirstCardMovesWithThePadAndTheFaceButtonStartsTheGame)
{
    // With four columns, entries 0 to 3 fill the first row and entry 4 stands alone in the second.
    std::vector<MenuGameEntry*> entries = List().Entries();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), entries[0]->GetButton()) << "the first card has the focus";
    Tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), entries[1]->GetButton());
    // The focus is in the second column, which has no card below it, so it has to move across to
    // entry 4.
    Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Oak::EventSystem::Current().GetSelected(), entries[4]->GetButton()) << "down to the second row's only card";

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> frame = CaptureFrame(width, height);
    // The focus ring, in the accent colour, just outside the fifth card's left edge.
    bool ringSeen = false;
    // Searches a narrow strip, x 262 to 275 and y 400 to 639, and stops at the first match. The
    // frame holds three bytes per pixel without row padding: at width 1280, pixel (262, 400)
    // starts at byte (400 * 1280 + 262) * 3 = 1536786.
    for (int y = 400; y < 640 && !ringSeen; ++y) {
        for (int x = 262; x < 276 && !ringSeen; ++x) {
            const std::uint8_t* pixel = &frame[(static_cast<std::size_t>(y) * width + x) * 3];
            ringSeen = pixel[0] > 230 && pixel[1] > 140 && pixel[1] < 190 && pixel[2] < 80;
        }
    }
    EXPECT_TRUE(ringSeen) << "the focused card shows its ring";

    // The button acts on the focused card, entry 4, so the pending game must be that card's.
    Tap(SDL_CONTROLLER_BUTTON_A);
    std::optional<PendingGameInformation> game = GameFlowManager::Instance()->ConsumePendingGameData();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->m_romName, "starsweep");
    EXPECT_EQ(GameFlowManager::Instance()->NextFlowState(), FlowState::Game);
}

TEST_F(MenuWithAGamepad, EveryCardShowsItsWholeGenreAndPlayerCountAtEveryWindowSize)
{
    struct Case {
        int width;
        int height;
        int columns;
    };
    // The window's shape decides the columns, not its width in pixels: 960x540 keeps four while
    // the wider but squarer 1024x768 gets three.
    for (Case c : {Case{1280, 720, 4}, {1920, 1080, 4}, {960, 540, 4}, {1024, 768, 3}, {1280, 1024, 3}, {2560, 1080, 4}}) {
        const int width = c.width;
        const int height = c.height;
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Backend().SetWindowSize(width, height);
        // The layout needs frames to follow the new size before anything is measured.
        RunFrames(3);
        Oak::Scene& menu = *engine->Scenes().GetSceneByName(MenuScene::NAME);
        EXPECT_EQ(menu.GetRoot(0).GetComponentInChildren<CustomGrid>()->Columns(), c.columns);
        // The whole menu is on the screen: the clock at the top right, the cards, the version.
        for (const char* name : {"Clock", "Version", "GameCard"}) {
            Oak::Rect area = Oak::LayoutWalk::NodeOf(*menu.Find(name)).ScreenRect();
            // Half a pixel of slack is allowed at the right and bottom edges for rounding; the
            // left and top edges get none.
            EXPECT_TRUE(area.x >= 0.0f && area.y >= 0.0f && area.x + area.width <= static_cast<float>(width) + 0.5f
                        && area.y + area.height <= static_cast<float>(height) + 0.5f)
                << name << " at " << area.x << "," << area.y << " " << area.width << "x" << area.height;
        }
        std::vector<MenuGameEntry*> entries = List().Entries();
        // With four columns this is entry 3, with three it is entry 2.
        Oak::Rect last = Oak::LayoutWalk::NodeOf(entries[static_cast<std::size_t>(c.columns) - 1]->GetGameObject()).ScreenRect();
        EXPECT_LE(last.x + last.width, static_cast<float>(width)) << "the last card of the first row";
        for (MenuGameEntry* entry : List().Entries()) {
            for (const char* line : {"Genre", "Players"}) {
                Oak::Text& text = *entry->GetGameObject().Find(line)->GetComponent<Oak::Text>();
                Oak::LayoutNode node = Oak::LayoutWalk::NodeOf(text.GetGameObject());
                // A single laid-out line equal to the full text proves that it was neither wrapped
                // nor shortened.
                EXPECT_THAT(text.LayOut(Gl(), node.rect.width, node.rect.height, node.transform.Scale()), testing::ElementsAre(text.GetText()))
                    << entry->GameName() << "'s " << line << " is cut";
            }
            EXPECT_TRUE(entry->GetGameObject().Find("PlayersIcon")->IsActiveSelf());
        }
        int w = 0;
        int h = 0;
        CaptureFrame(w, h);
        // The capture is named after the test, so each size is renamed, for example to
        // menu-cards-1280x720.png, before the next would take the same name. The literal must
        // match the test's name, as rename throws when the file is not there.
        std::filesystem::rename(ArtifactFolder() / "EveryCardShowsItsWholeGenreAndPlayerCountAtEveryWindowSize.png",
                                ArtifactFolder() / ("menu-cards-" + std::to_string(width) + "x" + std::to_string(height) + ".png"));
    }
}
