/*
 * Shows one client error by number and leads the user on from it. Start copies the code from the
 * flow manager, logs it and fills in the controls; ClickClose uses that same copy to pick the next
 * screen, so a later change in the manager does not affect an open dialog. Title, message and next
 * screen are each derived from the code alone.
 */
#include "ui/ErrorMessageDialog.h"

#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/ui/AnimationPlayer.h"
#include "shell/ClientErrorType.h"
#include "shell/GameFlowManager.h"

#include <array>
#include <utility>

namespace {

// Where each error leads; a code not listed leads to the connection screen.
constexpr std::array<std::pair<ClientErrorType, std::optional<FlowState>>, 8> NEXT_SCREEN = {{
    {ClientErrorType::LostConnectionToServer, FlowState::Connection},
    // The menu stays: it has already asked the server for a fresh room list.
    {ClientErrorType::RoomNoLongerExists, std::nullopt},
    {ClientErrorType::UnableToRollbackToRequiredFrame, FlowState::Menu},
    {ClientErrorType::ServerReceivedOldInputData, FlowState::Menu},
    {ClientErrorType::ConnectionTooUnstable, FlowState::Menu},
    {ClientErrorType::SendingInfoAsAnotherPlayer, FlowState::Menu},
    {ClientErrorType::FailedToLoadRom, FlowState::Menu},
    {ClientErrorType::GameOutOfSync, FlowState::Menu},
}};

} // namespace

void ErrorMessageDialog::SetControls(const Controls& controls)
{
    m_contents = controls.contents;
    m_initialSelection = controls.initialSelection;
    m_titleText = controls.titleText;
    m_messageText = controls.messageText;
}

std::string ErrorMessageDialog::TitleOf(std::int32_t code)
{
    return "Error <" + std::to_string(code) + ">";
}

std::string ErrorMessageDialog::MessageOf(std::int32_t code)
{
    std::string_view message = ClientErrorMessage(code);
    return std::string(message.empty() ? UNKNOWN_ERROR_MESSAGE : message);
}

// An empty result and an unlisted code differ: a listed error with no screen returns nullopt and
// leaves the flow as it is, while an unlisted one falls through to the connection screen.
std::optional<FlowState> ErrorMessageDialog::NextScreenOf(std::int32_t code)
{
    for (const auto& [error, next] : NEXT_SCREEN) {
        if (static_cast<std::int32_t>(error) == code) {
            return next;
        }
    }
    return FlowState::Connection;
}

void ErrorMessageDialog::Start()
{
    GameFlowManager* flow = GameFlowManager::Instance();
    // Without a flow manager the dialog still opens, with code 0.
    m_dialogType = flow ? flow->NextErrorDialogType : 0;
    // The log says why a game ended, as the player is told.
    OakUtils::LogError("Showing the error dialog: " + TitleOf(m_dialogType) + " " + MessageOf(m_dialogType));
    if (Oak::Text* title = m_titleText.Get()) {
        title->SetText(TitleOf(m_dialogType));
    }
    if (Oak::Selectable* initial = m_initialSelection.Get()) {
        initial->Select();
    }
    if (Oak::Text* message = m_messageText.Get()) {
        message->SetText(MessageOf(m_dialogType));
    }
    if (Oak::GameObject* contents = m_contents.Get()) {
        contents->SetActive(true);
        // The animation is looked up and played only after the contents have been activated.
        if (auto* opening = contents->GetComponentInChildren<Oak::AnimationPlayer>()) {
            opening->Play("Open");
        }
    }
}

void ErrorMessageDialog::ClickClose()
{
    // The contents are hidden first because the scene unloads asynchronously and could otherwise
    // stay in view for a while.
    if (Oak::GameObject* contents = m_contents.Get()) {
        contents->SetActive(false);
    }
    GameFlowManager* flow = GameFlowManager::Instance();
    if (std::optional<FlowState> next = NextScreenOf(m_dialogType); next && flow) {
        flow->RequestFlowState(*next);
    }
    // The scene is unloaded in every case, even when no change of screen was requested.
    Oak::Engine::Current().Scenes().UnloadSceneAsync(GameFlowManager::ERROR_DIALOG_SCENE);
}
