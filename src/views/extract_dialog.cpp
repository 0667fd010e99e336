/*
 * Asks for a target and a name, opens the output, asks the options and hands the items to the
 * range writer. The file is opened before the option questions, so a target that cannot be used is
 * refused before the user answers them. The answers gather in a Plan, from which HooksFor builds
 * the callbacks that ExtractRange uses. Write alone commits or abandons the output, and each
 * cancelled question leaves RunExtract with 0 before Write is reached. A RunError raised on the
 * way is reported in Extract and also gives 0.
 */
#include "views/extract_dialog.h"

#include "board/board.h"
#include "common/errors.h"
#include "common/text.h"
#include "extract/extractor.h"
#include "screen/field_editor.h"
#include "screen/keys.h"

namespace torva::views {
namespace {

namespace k = screen::keys;

// The one error number that gets its own message in Write; the others go to ReportError.
constexpr int kDiskFull = 61;

// A choice among letters, asked centred on line 1; 0 when cancelled (C, ESC or the idle
// limit, after which the blanker runs).
char Choose(ExtractContext& c, const std::string& question, const std::string& letters) {
  c.ui.Message(1, question, true);
  for (;;) {
    const std::string key = c.ui.GetKey(c.ui.settings().BLANK_TIME, true);
    // Idle time cancels the question even when BLANK_TIME is below 1; only the blanker and the
    // redrawing are left out then.
    if (key.empty()) {
      if (c.ui.settings().BLANK_TIME >= 1) {
        c.host.Blanker();
        c.host.DrawMainScreen();
        c.host.DrawPanel(Panel::ItemPanel);
      }
      return 0;
    }
    // Keys reported as more than one character become '\0' and match no choice. The typed letter
    // is raised to upper case, so `letters` has to be given in upper case.
    const char letter = key.size() == 1 ? common::Upper(key)[0] : '\0';
    // Tested before `letters`, so C cannot be offered as a choice of its own.
    if (letter == 'C' || key == k::kEsc) {
      c.ui.HiTone();
      return 0;
    }
    if (letter != '\0' && letters.find(letter) != std::string::npos) {
      c.ui.HiTone();
      return letter;
    }
    c.ui.LoTone();
  }
}

bool Ask(ExtractContext& c, const std::string& question) {
  c.ui.Message(2, "", false);
  c.ui.Message(1, question, false);
  return c.ui.YesOrNo(true);
}

// Any letter but G means the network directory; Choose has let only G and N through.
std::string Directory(ExtractContext& c, char letter) {
  return common::CFix(letter == 'G' ? c.state.gfilesDir : c.state.networkDir);
}

// The file name typed after the prompt; empty when none.
std::string AskName(ExtractContext& c) {
  c.ui.Message(2, "", false);
  c.ui.Message(1, "Write To Filename: ", false);
  return screen::Build(c.ui, 0, 0, 12, kFileNameCharacters, "");
}

// An item number 1..itemCount typed after the prompt; 0 when the field is left empty.
int32_t AskItem(ExtractContext& c, const std::string& prompt) {
  const int32_t count = c.packet.itemCount();
  const std::string suffix = " [1-" + std::to_string(count) + "]: ";
  // The field is as wide as the highest number: with 250 items it takes three digits, so 999 can
  // be typed but is refused and asked again. Digits only, and at most ten of them, also keep
  // std::stoll from throwing.
  const int width = static_cast<int>(std::to_string(count).size());
  for (;;) {
    c.ui.Message(2, "", false);
    c.ui.Message(1, prompt + suffix, false);
    const std::string text = screen::Build(c.ui, 0, 0, width, "0123456789", "");
    if (text.empty()) return 0;
    const long long v = std::stoll(text);
    if (v >= 1 && v <= count) return static_cast<int32_t>(v);
    c.ui.LoTone();
  }
}

// The answers of one dialog. onlyMatching and confirm stay false when their questions are not
// asked.
struct Plan {
  extract::Options options;
  bool onlyMatching = false, confirm = false;
  int32_t from = 0, to = 0;
};

// The option questions, "Proceed?" and the range; false when the user stops.
bool AskPlan(ExtractContext& c, int32_t n, bool range, Plan& plan) {
  plan.options.header = Ask(c, "Include message header?");
  plan.options.optionalLines = Ask(c, "Include optional lines?");
  plan.options.colour = Ask(c, "Include WWIVansi / pipe code color?");
  plan.options.forceLf = Ask(c, "Force LF after CR?");
  if (range && c.links.CountSFlags() > 0)
    plan.onlyMatching = Ask(c, "Extract only items matching defined search form?");
  if (!Ask(c, "Proceed using these settings?")) return false;
  // Outside a range both ends are the current item. The confirm question below is therefore
  // skipped, as it is for a range such as 5 to 5.
  plan.from = plan.to = n;
  if (range) {
    if ((plan.from = AskItem(c, "Extract from item")) == 0) return false;
    if ((plan.to = AskItem(c, "Extract to item")) == 0) return false;
  }
  plan.confirm = plan.from != plan.to && Ask(c, "Confirm each item?");
  return true;
}

// showItem and badFormat are set for every run, matches and confirm only when the plan wants them.
// The callbacks hold the context by reference, so the hooks must not outlive it.
extract::RangeHooks HooksFor(ExtractContext& c, const Plan& plan) {
  extract::RangeHooks hooks;
  hooks.showItem = [&c](int32_t item) { c.links.ShowItem(item); };
  if (plan.onlyMatching) hooks.matches = [&c](int32_t item) { return c.links.IsMatch(item); };
  if (plan.confirm)
    hooks.confirm = [&c](int32_t) {
      c.ui.HiTone();
      return Ask(c, "Extract this item?");
    };
  hooks.badFormat = [&c](int32_t) {
    c.ui.ErrorPause("Error: Can't extract - message text is not properly formatted");
  };
  return hooks;
}

// Writes the planned items and makes the file final; the count, or 0 after a failure.
int32_t Write(ExtractContext& c, extract::OutputFile& out, const Plan& plan) {
  const std::string network = common::CFix(c.state.networkName);
  extract::RangeResult r = extract::ExtractRange(c.packet, out, plan.from, plan.to, plan.options,
                                                 network, HooksFor(c, plan));
  if (r.error == 0) {
    // Commit can fail too. Its error number goes into r.error, so a failed write and a failed
    // commit share the path below.
    try {
      out.Commit();
      return r.written;
    } catch (const common::RunError& e) {
      r.error = e.number();
    }
  }
  // Reached after any failure, before the message waits for the user. The result is 0 even if some
  // items had been written.
  out.Abandon();
  if (r.error == kDiskFull)
    c.ui.ErrorPause("Error: Disk is full!  Can't continue extract!");
  else
    c.io.ReportError(r.error, "Extract");
  return 0;
}

int32_t RunExtract(ExtractContext& c, int32_t n, bool range) {
  c.ui.Message(2, "", false);
  const char where = Choose(c, "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?", "GN");
  if (where == 0) return 0;
  const std::string name = AskName(c);
  if (name.empty()) return 0;
  // Checked before the path is built, so a refused name never reaches the file system.
  if (!AcceptableFileName(name, c.state.packetName)) {
    c.ui.ErrorPause("Error: Invalid filename!");
    return 0;
  }
  const std::string path = Directory(c, where) + name;
  // Also the mode for a name not yet taken; only the answer A changes it.
  extract::WriteMode mode = extract::WriteMode::Overwrite;
  // A link to no file is no new name: the user is asked as for a file that exists.
  const bool taken = c.files.Taken(path);
  if (taken) {
    const char how = Choose(c, "File exists!  [A]ppend, [O]verwrite, or [C]ancel?", "AO");
    if (how == 0) return 0;
    if (how == 'A') mode = extract::WriteMode::Append;
  }
  extract::OutputFile out(c.files, c.io, c.packet.boardKind());
  switch (out.Open(path, mode, taken)) {
    case extract::OpenOutcome::Planted:
      c.ui.ErrorPause("Error: " + out.refusedLink() + ".  Can't extract!");
      return 0;
    case extract::OpenOutcome::Dangling:
    case extract::OpenOutcome::CannotOpen:
      c.ui.ErrorPause("Error: Unable to open file for output!");
      return 0;
    case extract::OpenOutcome::IsPacket:
      c.ui.ErrorPause("Error: File appears to be a net packet.  Can't extract!");
      return 0;
    case extract::OpenOutcome::NotRegular:
      c.ui.ErrorPause("Error: " + name + " is " + std::string(out.refusedKind()) +
                      ", not a file.  Can't extract!");
      return 0;
    case extract::OpenOutcome::Opened:
      break;
  }
  Plan plan;
  // Stopping here leaves the output uncommitted.
  if (!AskPlan(c, n, range, plan)) return 0;
  return Write(c, out, plan);
}

}  // namespace

bool AcceptableFileName(const std::string& name, const std::string& packetName) {
  // A name that FAdjust would change is refused, not corrected. The packet's name is compared
  // without regard to case or directory, so it is refused in both target directories.
  return common::FAdjust(name) == name && common::Upper(name) != common::Upper(packetName);
}

int32_t Extract(ExtractContext& context, int32_t n, bool range) {
  // Only RunError is turned into a report; other exceptions pass on to the caller.
  try {
    return RunExtract(context, n, range);
  } catch (const common::RunError& e) {
    context.io.ReportError(e.number(), "Extract");
    return 0;
  }
}

std::string ExtractedText(int32_t count) {
  return std::to_string(count) + " item" + (count == 1 ? "" : "s") + " extracted";
}

}  // namespace torva::views
