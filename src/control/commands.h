/*
 * The dialogs of the browse loop's commands: their questions, prompts, tones and texts,
 * and the calls into the editing engine.  Each returns after the dialog; the key table
 * decides whether the refresh step follows.  Commands that end the packet or the
 * program return the loop's next Flow.
 */
#pragma once

#include <cstdint>
#include <string>

#include "control/browse_loop.h"

namespace torva::control {

class App;

// The answer of every command that would write the packet in a read-only run.
inline constexpr const char* kReadOnlyText = "Read-only: nothing is changed";

void MassDelete(App& app);
void MassRestore(App& app);
void Truncate(App& app);
void DeleteCurrent(App& app);
void RestoreCurrent(App& app);
void OptionalLineLevel(App& app);
void WriteSettings(App& app);
void PickItem(App& app);
void NodeList(App& app);
// ALT+F: the node display of the current item's origin.
void OriginNode(App& app);
// ALT+L: the destination list of the current item.
void DestList(App& app);
void KeyHelp(App& app);
void SoundKey(App& app);
// Ctrl+V (next line count) or ALT+V (SCR_MAX_REZ).
void LineKey(App& app, bool nextLineCount);

Flow RewriteCommand(App& app, BrowseLoop& loop);
Flow LeavePacket(App& app, BrowseLoop& loop);
Flow LeaveProgram(App& app, BrowseLoop& loop);
Flow GoToItem(App& app, BrowseLoop& loop);

// Rewrites the loaded packet without its deleted items; the packet table follows.
// True when the packet was rewritten or removed.  A packet that another program changed
// since it was loaded is loaded again (reloaded: true when that load succeeded).
bool RewriteLoaded(App& app, bool* reloaded = nullptr);

// "1 item will be PERMANENTLY deleted!", "3 items ...".
// With unknownOnly > 0 it also names the items that DROP_BAD_NODE leaves out because
// none of their destinations is in the node list, with shortened > 0 the lists it
// shortens: "1 item + 3 to unknown nodes + 1 list shortened: PERMANENTLY deleted!" (the
// shorter end where " will be PERMANENTLY deleted!" would not fit on the message line).
std::string PermanentlyDeletedText(int32_t total, int32_t unknownOnly = 0, int32_t shortened = 0);
// The warning beside ALT+C's question when nothing is deleted but DROP_BAD_NODE takes
// items or destinations.
std::string UnknownNodesText(int32_t unknownOnly, int32_t shortened = 0);

// The number field after a prompt: digits only, at most `width` of them; Enter accepts,
// Esc empties, Backspace removes the last digit.  Returns the text typed.
std::string NumberInput(App& app, int width);

}  // namespace torva::control
