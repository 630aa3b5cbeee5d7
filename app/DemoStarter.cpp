/*
 * Polls for a flow manager and, when it differs from the last, queues the game.
 */
#include "app/DemoStarter.h"

void DemoStarter::Update()
{
    GameFlowManager* flow = GameFlowManager::Instance();
    if (!flow || m_served.Get() == flow) {
        return;
    }
    m_served = flow;
    flow->QueuePendingOfflineGame(m_romName, m_romPath.string());
    flow->RequestFlowState(FlowState::Game);
}
