/*
 * torva-pkt extract: mail and posts of a packet written to a DOS text file by the same
 * writer as the viewer's ALT+E and CTRL+E.  The flags answer the dialog's questions
 * (each off unless given).  The packet is read with a dry-run scan whose index lives in a
 * private directory, so neither the packet nor its directory changes.  The output is
 * CP437 with CR LF, or with --utf8 UTF-8 with LF line ends.
 *
 * Refused before anything is written: the packet itself as output, a file that starts
 * with an item header, an existing file without --append or --force, an item number
 * beyond the packet.  An overwrite replaces the old file only when every item is written.
 *
 * Exit status: 0 done, 1 no item matched (no file is written) or the writing failed (the
 * old file is kept), 2 refused or unreadable input.
 */
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "batch_io.h"
#include "command_support.h"
#include "commands.h"
#include "common/cp437.h"
#include "common/dates.h"
#include "common/errors.h"
#include "criteria.h"
#include "extract/extractor.h"
#include "packet_session.h"
#include "progress.h"
#include "search/matching.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;

// CP437 with CR LF (or a lone CR) to UTF-8 with LF.
std::string Utf8Lines(std::string bytes) {
  std::string lf;
  lf.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      lf += bytes[i];
      continue;
    }
    lf += '\n';
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  return common::ToUtf8(lf, false);
}

// --network by number names the board's network N (the board around the packet).
std::string NetworkName(const std::string& given, const PacketFile& file) {
  if (given.empty() || given.find_first_not_of("0123456789") != std::string::npos) return given;
  const auto dir = PacketBoardDir(file.dir);
  if (!dir) throw Failure(2, "--network " + given + ": " + file.shown + " is on no board");
  BoardSession s(*dir);
  const auto config = ReadBoardConfig(s);
  const auto chosen = config ? BoardNetwork(s, *config, given) : std::nullopt;
  if (!chosen) throw common::ProgramExit(2);  // the reason is told
  return common::CFix(chosen->network.name);
}

std::string Counted(int32_t n) {
  return std::to_string(n) + " item" + (n == 1 ? "" : "s") + " extracted";
}

class ExtractRun {
 public:
  explicit ExtractRun(const ExtractRequest& f) : flags_(f), session_(f.yes, false) {}

  int Run() {
    const bool criteria = AnyCriterion(flags_.criteria);
    const search::SearchForm form = FormOf(flags_.criteria, PacketPathKind(flags_.packet));
    if (criteria && search::CountSFlags(form) == 0)
      throw Failure(2, "no criteria given (see torva-pkt search --help)");
    const PacketFile file = ResolvePacket(flags_.packet);
    network_ = NetworkName(flags_.network, file);
    session_.Load(file, LoadMode::ReadOnly);
    // Ages in the unit of the packet's item dates, which the load knows.
    if (criteria)
      matcher_.emplace(form, common::Stamp(session_.clock, session_.packet.boardKind()));
    const std::vector<packet::ItemRange> ranges = Ranges();
    CheckOutput();
    extract::OutputFile out(files_, io_, session_.packet.boardKind());
    Open(out);
    int32_t written = 0;
    for (const packet::ItemRange& r : ranges) total_ += std::abs(r.to - r.from) + 1;
    progress::Step("Extracting from " + packet_.name());
    for (const packet::ItemRange& r : ranges) {
      const extract::RangeResult result =
          extract::ExtractRange(packet_, out, r.from, r.to, Options(), network_, Hooks());
      written += result.written;
      if (result.error != 0) return Failed(out, result.error);
    }
    progress::Done();
    // Nothing to write is no file: an empty one would read as a result.
    if (written == 0) {
      out.Abandon();
      throw Failure(1, "no item matched; " + flags_.output + " not written");
    }
    try {
      out.Commit();
    } catch (const common::RunError& e) {
      return Failed(out, e.number());
    }
    std::cout << Counted(written) << "\n";
    return 0;
  }

 private:
  std::vector<packet::ItemRange> Ranges() const {
    const int32_t count = packet_.itemCount();
    if (flags_.items.empty()) return {{1, count}};
    std::vector<packet::ItemRange> out;
    for (const std::string& text : flags_.items) {
      const packet::ItemRange r = ParseItemRange(text);
      if (std::max(r.from, r.to) > count)
        throw Failure(2, flags_.packet + ": item " + std::to_string(std::max(r.from, r.to)) +
                             " is beyond the packet's " + std::to_string(count) +
                             " items; nothing written");
      out.push_back(r);
    }
    return out;
  }

  void CheckOutput() const {
    std::error_code ec;
    const std::string host = resolver_.Resolve(flags_.output);
    if (fs::equivalent(host, flags_.packet, ec))
      throw Failure(2, flags_.output + ": is the packet itself; not written");
    const fs::path parent = fs::path(host).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
      throw Failure(2, flags_.output + ": no such directory");
    if (files_.Exists(flags_.output) && !flags_.append && !flags_.force)
      throw Failure(2, flags_.output + ": exists (use --append or --force)");
    // A link to no file is no new name: the file it names is made only when asked.
    struct stat st {};
    if (!flags_.force && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::stat(host.c_str(), &st) != 0)
      throw Failure(2, flags_.output + ": is a symbolic link to no file (use --force)");
  }

  void Open(extract::OutputFile& out) {
    const auto mode = flags_.append ? extract::WriteMode::Append : extract::WriteMode::Overwrite;
    switch (out.Open(flags_.output, mode, flags_.force)) {
      case extract::OpenOutcome::Opened:
        return;
      case extract::OpenOutcome::Planted:
        throw Failure(2, flags_.output + ": " + out.refusedLink() + "; not written");
      case extract::OpenOutcome::Dangling:
        throw Failure(2, flags_.output + ": is a symbolic link to no file (use --force)");
      case extract::OpenOutcome::IsPacket:
        throw Failure(2, flags_.output + ": appears to be a net packet; not written");
      case extract::OpenOutcome::NotRegular:
        throw Failure(2, flags_.output + ": is " + std::string(out.refusedKind()) +
                             ", not a regular file; not written");
      case extract::OpenOutcome::CannotOpen:
        break;
    }
    const std::string why = io_.lastError();
    throw Failure(
        2, flags_.output + ": cannot open for output" + (why.empty() ? "" : " (" + why + ")"));
  }

  extract::Options Options() const {
    extract::Options o;
    o.header = flags_.header;
    o.optionalLines = flags_.optionalLines;
    o.colour = flags_.colour;
    o.forceLf = flags_.forceLf;
    return o;
  }

  extract::RangeHooks Hooks() {
    extract::RangeHooks hooks;
    hooks.showItem = [this](int32_t) {
      progress::Percent(static_cast<int>(++done_ * 100 / std::max<int64_t>(total_, 1)));
    };
    hooks.badFormat = [](int32_t item) {
      progress::Line("torva-pkt: item " + std::to_string(item) +
                     ": message text is not properly formatted; not extracted");
    };
    if (flags_.utf8) hooks.encode = Utf8Lines;
    if (matcher_) {
      hooks.matches = [this](int32_t item) {
        return matcher_->IsMatch(packet_, item) == search::Match::Yes;
      };
    }
    return hooks;
  }

  int Failed(extract::OutputFile& out, int error) {
    out.Abandon();
    const std::string kept =
        flags_.append ? "the items written before stay in " : "nothing was changed in ";
    std::cerr << "torva-pkt: "
              << (error == 61 ? std::string("Error: Disk is full!  Can't continue extract!")
                              : "error " + std::to_string(error) + " while extracting")
              << " (" << kept << flags_.output << ")\n";
    return 1;
  }

  const ExtractRequest& flags_;
  PacketSession session_;
  BatchIo& io_ = session_.io;
  const files::PathResolver& resolver_ = session_.resolver;
  files::FileAccess& files_ = session_.files;
  packet::LoadedPacket& packet_ = session_.packet;
  std::optional<search::Matcher> matcher_;  // with criteria: only the items they match
  std::string network_;                     // the name in front of the Post row
  int64_t total_ = 0, done_ = 0;            // items to look at, and looked at
};

}  // namespace

int Run(const ExtractRequest& req) {
  return Guard([&] { return ExtractRun(req).Run(); });
}

}  // namespace torva::pkt
