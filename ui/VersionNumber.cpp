/*
 * On waking, writes the application's version after a "v" into the text component of its object,
 * if there is one.
 */
#include "ui/VersionNumber.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Text.h"

#include <string>

void VersionNumber::Awake()
{
    if (Oak::Text* text = GetComponent<Oak::Text>()) {
        std::string shown = "v";
        shown += Oak::Application::Version();
        text->SetText(shown);
    }
}
