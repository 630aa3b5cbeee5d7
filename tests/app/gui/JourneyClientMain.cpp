// The kestrel program as it is, with one addition for the online journey test: it keeps
// a hash of the core's state for every step of each game it plays and writes them to
// the file given with --hashes (before the program's own options) when the game ends.
#include "app/CommandLine.h"
#include "app/KestrelApp.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "libretro/CoreLocator.h"
#include "netplay/EmulatorCore.h"
#include "scenes/GameScene.h"
#include "tests/e2e/StepHashRecorder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Follows each game screen that opens and writes its hashes when it closes.
class JourneyRecorder : public Oak::Component {
public:
    explicit JourneyRecorder(std::filesystem::path file) : m_file(std::move(file)) {}

protected:
    void Update() override
    {
        Oak::Scene* game = Oak::Engine::Current().Scenes().GetSceneByName(GameScene::NAME);
        EmulatorCore* core = game ? FindGame(*game) : nullptr;
        if (core && !m_following) {
            m_recorder.Follow(*core);
            m_following = true;
        } else if (!core && m_following) {
            m_recorder.Write(m_file);
            std::printf("hashes written: %s\n", m_recorder.Summary().c_str());
            std::fflush(stdout);
            m_following = false;
        }
    }

private:
    static EmulatorCore* FindGame(Oak::Scene& scene)
    {
        for (std::size_t i = 0; i < scene.RootCount(); ++i) {
            if (auto* core = scene.GetRoot(i).GetComponentInChildren<EmulatorCore>()) {
                return core;
            }
        }
        return nullptr;
    }

    std::filesystem::path m_file;
    KestrelTest::StepHashRecorder m_recorder;
    bool m_following = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2 || arguments[0] != "--hashes") {
        std::fprintf(stderr, "usage: kestrel-journey-client --hashes FILE [kestrel's options]\n");
        return 2;
    }
    std::filesystem::path hashes(arguments[1]);
    arguments.erase(arguments.begin(), arguments.begin() + 2);
    CommandLine::Result parsed = CommandLine::Parse(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kestrel-journey-client: %s\n", parsed.error.c_str());
        return 2;
    }
    Libretro::CoreLocator::SetCommandLineCore(parsed.options.corePath);
    return KestrelApp::Run(parsed.options, [hashes](Oak::Scene& scene) {
        scene.CreateGameObject("JourneyRecorder").AddComponent<JourneyRecorder>(hashes);
    });
}
