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
 * Exit status: 0 done, 1 the writing failed (the old file is kept), 2 refused or
 * unreadable input.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "batch_io.h"
#include "command_support.h"
#include "commands.h"
#include "common/clock.h"
#include "common/cp437.h"
#include "common/dates.h"
#include "common/errors.h"
#include "extract/extractor.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"
#include "search/matching.h"
#include "search_options.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;

struct ExtractFlags {
  std::string packet, output, network;
  std::vector<std::string> items;
  bool header = false, optionalLines = false, colour = false, forceLf = false;
  bool append = false, force = false, utf8 = false;
  Criteria criteria;
};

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

std::string Counted(int32_t n) {
  return std::to_string(n) + " item" + (n == 1 ? "" : "s") + " extracted";
}

class ExtractRun {
 public:
  explicit ExtractRun(const ExtractFlags& f)
      : flags_(f), files_(io_, clock_, resolver_), packet_(files_, io_, clock_) {
    io_.SetClock(&clock_);
    BatchIo::CatchInterrupts();
  }

  int Run() {
    if (AnyCriterion(flags_.criteria)) {
      try {
        matcher_.emplace(FormOf(flags_.criteria), common::Stamp(clock_));
      } catch (const std::invalid_argument& e) {
        throw Failure(2, e.what());
      }
      if (search::CountSFlags(matcher_->form()) == 0)
        throw Failure(2, "no criteria given (see torva-pkt search --help)");
    }
    Load();
    const std::vector<packet::ItemRange> ranges = Ranges();
    CheckOutput();
    extract::OutputFile out(files_, io_);
    Open(out);
    int32_t written = 0;
    for (const packet::ItemRange& r : ranges) {
      const extract::RangeResult result =
          extract::ExtractRange(packet_, out, r.from, r.to, Options(), flags_.network, Hooks());
      written += result.written;
      if (result.error != 0) return Failed(out, result.error);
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
  void Load() {
    std::error_code ec;
    if (!fs::is_regular_file(flags_.packet, ec))
      throw Failure(2, flags_.packet + ": no such packet file");
    const fs::path p(flags_.packet);
    const std::string dir = p.parent_path().empty() ? "./" : p.parent_path().string() + "/";
    packet::ScanOptions options;
    options.dryRun = true;
    options.indexDirectory = index_.path();
    if (packet_.Scan(dir, p.filename().string(), options)) return;
    std::string why = io_.lastError();
    if (why.empty()) why = io_.questions() > 0 ? "first item bad; not loaded" : "cannot open";
    throw Failure(2, flags_.packet + ": " + why);
  }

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
  }

  void Open(extract::OutputFile& out) {
    const auto mode = flags_.append ? extract::WriteMode::Append : extract::WriteMode::Overwrite;
    switch (out.Open(flags_.output, mode)) {
      case extract::OpenOutcome::Opened:
        return;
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
    hooks.badFormat = [](int32_t item) {
      std::cerr << "torva-pkt: item " << item
                << ": message text is not properly formatted; not extracted\n";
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

  const ExtractFlags& flags_;
  BatchIo io_{false, false};
  common::RealClock clock_;
  files::PathResolver resolver_{"."};
  files::FileAccess files_;
  ScratchDir index_;  // outlives the packet, which deletes its index file when it goes
  packet::LoadedPacket packet_;
  std::optional<search::Matcher> matcher_;  // with criteria: only the items they match
};

int RunExtract(const ExtractFlags& flags) {
  return Guard([&] { return ExtractRun(flags).Run(); });
}

}  // namespace

void RegisterExtractCommand(CLI::App& app, CommandList& out) {
  auto flags = std::make_shared<ExtractFlags>();
  ExtractFlags& f = *flags;
  CLI::App* sub = app.add_subcommand("extract", "Write mail and posts to a DOS text file");
  sub->add_option("PACKET", f.packet, "Packet file")->required();
  sub->add_option("-o", f.output, "Output text file")->required();
  sub->add_option("--items", f.items, "Items to extract, such as 3-7 or 12 (default: all)");
  sub->add_flag("--header", f.header, "Include the message header block");
  sub->add_flag("--optional-lines", f.optionalLines, "Include optional lines");
  sub->add_flag("--colour", f.colour, "Keep WWIV heart and pipe colour codes");
  sub->add_flag("--force-lf", f.forceLf, "Put an LF after every CR that has none");
  sub->add_option("--network", f.network, "Network name in front of the Post row");
  CLI::Option* append = sub->add_flag("--append", f.append, "Append to an existing file");
  sub->add_flag("--force", f.force, "Overwrite an existing file")->excludes(append);
  sub->add_flag("--utf8", f.utf8, "Write UTF-8 with LF line ends instead of CP437 with CR LF");
  AddCriteriaOptions(*sub, f.criteria);
  out.push_back({sub, [flags] { return RunExtract(*flags); }});
}

}  // namespace torva::pkt
