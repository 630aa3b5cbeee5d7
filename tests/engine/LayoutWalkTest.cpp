/*
 * Checks that a layout walk visits the active objects in sibling order, both after changes to the
 * tree and while the tree changes under it. A recording visitor collects names and can run an
 * action in mid-walk. One test applies random edits and compares each walk with a plain recursive
 * search of the scene; the other scripts edits at chosen siblings and spells out the expected
 * visits.
 */
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/LayoutWalk.h"
#include "engine/Scene.h"
#include "engine/Screen.h"
#include "engine/headless/TestHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Oak;
using testing::ElementsAre;

namespace {

// Writes down the names the walk visits, and runs an action the first time it enters
// an object of a given name.
class RecordingVisitor final : public LayoutVisitor {
public:
    bool Enter(const LayoutNode& node) override
    {
        // The name is recorded before the action runs, so an object that its own action moves away
        // still counts as visited.
        visited.push_back(node.object->GetName());
        auto action = actions.find(node.object->GetName());
        if (action != actions.end()) {
            // The action is taken out of the map before it runs, so it can happen only once and
            // its entry is already gone while it executes.
            auto run = std::move(action->second);
            actions.erase(action);
            run();
        }
        return true;
    }

    std::vector<std::string> visited;
    std::map<std::string, std::function<void()>> actions;
};

class Walking : public testing::Test {
protected:
    Walking()
    {
        host.Scenes().Register("Main", [](Scene&) {});
        host.Scenes().LoadSceneAsync("Main");
        host.RunFrames(1);
    }

    Scene& Main() { return *host.Scenes().GetSceneByName("Main"); }

    // The visitor is taken by value: the walk uses up the actions of a copy, and the caller's
    // visitor keeps its own and records nothing.
    std::vector<std::string> Walk(RecordingVisitor visitor = {})
    {
        LayoutWalk::Walk(host.Scenes(), Screen::Bounds(), visitor);
        return visitor.visited;
    }

    // What the walk must give: every object switched on, under parents switched on, in
    // sibling order, found by looking at every child.
    static void Expected(GameObject& object, std::vector<std::string>& names)
    {
        // Returning here leaves out the whole subtree, whatever the children's own switches say.
        if (!object.IsActiveSelf()) {
            return;
        }
        names.push_back(object.GetName());
        for (std::size_t i = 0; i < object.ChildCount(); ++i) {
            Expected(object.GetChild(i), names);
        }
    }
    std::vector<std::string> Expected()
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < Main().RootCount(); ++i) {
            Expected(Main().GetRoot(i), names);
        }
        return names;
    }

    TestHost host;
};

} // namespace

TEST_F(Walking, VisitsExactlyTheActiveObjectsInSiblingOrderAsTheyAreSwitchedMovedAddedAndDestroyed)
{
    // Two roots that stay, and the objects under them that come and go.
    std::vector<GameObject*> roots;
    std::vector<GameObject*> objects;
    for (const char* name : {"A", "B"}) {
        roots.push_back(&Main().CreateGameObject(name));
        for (int i = 0; i < 12; ++i) {
            objects.push_back(&roots.back()->CreateChild(std::string(name) + std::to_string(i)));
        }
    }
    // A fixed seed makes the sequence the same on each run, so a failing step can be reproduced.
    std::minstd_rand random(15);
    auto pick = [&]() -> GameObject& {
        // One index spans both lists: with 24 objects and 2 roots, 0 to 23 choose an object and 25
        // gives roots[1].
        std::size_t index = random() % (objects.size() + roots.size());
        return index < objects.size() ? *objects[index] : *roots[index - objects.size()];
    };
    int created = 0;
    for (int step = 0; step < 600; ++step) {
        // Destruction can empty the list, and the modulo below would then divide by zero.
        if (objects.empty()) {
            objects.push_back(&roots[0]->CreateChild("new" + std::to_string(++created)));
        }
        // Taken from objects only, so the two original roots are never switched, moved or
        // destroyed.
        GameObject& object = *objects[random() % objects.size()];
        std::string done;
        switch (random() % 6) {
        case 0:
        case 1:
            object.SetActive(!object.IsActiveSelf());
            done = "switched " + object.GetName();
            break;
        case 2: {
            // Under another object (refused under itself or its own children), or to the roots.
            GameObject* parent = random() % 8 == 0 ? nullptr : &pick();
            object.SetParent(parent);
            done = "moved " + object.GetName() + " under " + (parent ? parent->GetName() : "the roots");
            break;
        }
        case 3: {
            GameObject& child = pick().CreateChild("new" + std::to_string(++created));
            child.SetActive(random() % 2 == 0);
            objects.push_back(&child);
            done = "added " + child.GetName();
            break;
        }
        case 4:
            done = "destroyed " + object.GetName();
            // Drops the object and its descendants from the list, since they are destroyed
            // together and their pointers would dangle. It climbs the parent links, so it must run
            // while the objects still exist.
            std::erase_if(objects, [&object](const GameObject* o) {
                for (; o; o = o->GetParent()) {
                    if (o == &object) {
                        return true;
                    }
                }
                return false;
            });
            Component::Destroy(&object);
            // Destroy takes effect at the end of a frame, so one is run before the walk is
            // compared.
            host.RunFrames(1);
            break;
        default:
            host.RunFrames(1);
            done = "a frame";
        }
        // ASSERT ends the test at the first mismatch, and the message names the edit that led to
        // it.
        ASSERT_EQ(Walk(), Expected()) << "after step " << step << ": " << done;
    }
}

TEST_F(Walking, ChangesMadeDuringAWalkCountFromTheNextSiblingOn)
{
    // Created first, so it is walked before Panel. Children moved under it during Panel's turn are
    // therefore not met again until the next walk.
    GameObject& other = Main().CreateGameObject("Other");
    GameObject& panel = Main().CreateGameObject("Panel");
    std::vector<GameObject*> c;
    for (int i = 0; i < 8; ++i) {
        c.push_back(&panel.CreateChild("c" + std::to_string(i)));
    }
    c[1]->SetActive(false);
    c[5]->SetActive(false);

    RecordingVisitor changing;
    changing.actions["c2"] = [&] {
        c[3]->SetActive(false); // ahead: not visited
        c[5]->SetActive(true);  // ahead: visited
        c[1]->SetActive(true);  // behind: from the next walk
        c[0]->SetActive(false); // already visited
        panel.CreateChild("c8");
    };
    changing.actions["c4"] = [&] {
        // The visited child and a later one leave; the walk goes on with the next one left.
        c[4]->SetParent(&other);
        c[6]->SetParent(&other);
    };
    // c1 is off when passed and c3 is off when reached. c4 and c6 leave during c4's visit, so c7
    // follows c5, and the newly added c8 is still reached.
    EXPECT_THAT(Walk(changing), ElementsAre("Other", "Panel", "c0", "c2", "c4", "c5", "c7", "c8"));
    EXPECT_THAT(Walk(), ElementsAre("Other", "c4", "c6", "Panel", "c1", "c2", "c5", "c7", "c8"));

    RecordingVisitor destroying;
    destroying.actions["c2"] = [&] {
        Component::DestroyImmediate(c[1]);
        Component::DestroyImmediate(c[5]);
    };
    // c1 was visited before c2 destroyed it, so it is still listed; c5 was ahead and is missing.
    // Removing an earlier sibling must not make the walk skip or repeat one.
    EXPECT_THAT(Walk(destroying), ElementsAre("Other", "c4", "c6", "Panel", "c1", "c2", "c7", "c8"));
    Component::Destroy(c[7]);
    host.RunFrames(1);
    EXPECT_THAT(Walk(), ElementsAre("Other", "c4", "c6", "Panel", "c2", "c8"));
    // Panel still holds c0 and c3, but both are switched off, so only c2 and c8 count.
    EXPECT_EQ(panel.ActiveChildCount(), 2u);
}
