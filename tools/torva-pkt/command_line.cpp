/*
 * The one reader of torva-pkt's command line: every command's options and arguments,
 * their help and their checks, filled into the plain requests that the commands run on.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "common/version.h"
#include "criteria.h"

namespace torva::pkt {

namespace {

// The requests the options write into; the parsed command's is handed on.
struct Requests {
  // One request per command exists from the start, because CLI11 options hold references to their
  // targets and are set up before it is known which command the user typed. The requests of the
  // other commands keep their defaults.
  ScanRequest scan;
  CheckRequest check;
  DumpRequest dump;
  ShowRequest show;
  RewriteRequest rewrite;
  BoardRequest board;
  NodesRequest nodes;
  DemoBoardRequest demoBoard;
  ContactsRequest contacts;
  SearchRequest search;
  SubRequest sub;
  ExtractRequest extract;
  // Target of nodes --route, kept outside the nodes request: Chosen copies it to r.nodes.route
  // when the option was given, so that "no route asked for" stays distinct from a node number.
  uint16_t routeTarget = 0;
};

// Shared by rewrite, search and extract, so that the three accept the same criteria. The options
// write straight into c, which must therefore outlive the parse.
void AddCriteriaOptions(CLI::App& sub, Criteria& c) {
  // Each table row holds a pointer to member, and c.*(o.value) picks that field in this command's
  // own Criteria. A row added to the table shows up in all three commands without a change here.
  for (const CriterionOption& o : CriterionOptions())
    sub.add_option(o.name, c.*(o.value), CriterionHelp(o.field))->type_name("VALUE");
  sub.add_flag("--deleted", c.deleted, "Search deleted items too");
  sub.add_flag("--all", c.all, "An item must meet every criterion (default: any one)");
}

// The range is that of the uint16_t behind it: 0 and 65535 pass, 65536 is a usage error rather
// than a wrapped number.
CLI::Option* AddNodeOption(CLI::App& sub, uint16_t& node) {
  return sub.add_option("--node", node, "This system's node number for placeholders")
      ->check(CLI::Range(0, 65535));
}

void AddPacketCommands(CLI::App& app, Requests& r) {
  CLI::App* scan =
      app.add_subcommand("scan", "Pre-scan a packet as loading does, recovery included");
  // The pointer is kept so that --json-lines can exclude it. Exclusion in CLI11 works both ways,
  // so either order on the command line is refused and the command never sees both flags set.
  CLI::Option* scanJson = scan->add_flag("--json", r.scan.json, "Print one JSON object");
  scan->add_flag("--json-lines", r.scan.jsonLines, "One JSON object per item, one to a line")
      ->excludes(scanJson);
  scan->add_flag("--dry-run", r.scan.dryRun, "Change nothing in the file");
  AddNodeOption(*scan, r.scan.node);
  scan->add_flag("--yes", r.scan.yes, "Load a packet whose first item is bad");
  // A name without leading dashes makes a positional argument; required() turns its absence into a
  // parse error, which ends in exit status 2.
  scan->add_option("PACKET", r.scan.packet, "Packet file")->required();

  CLI::App* check = app.add_subcommand("check", "Report damage and what recovery would do");
  check->add_option("PACKET", r.check.packets, "Packet files")->required();

  CLI::App* dump = app.add_subcommand("dump", "Every item's header fields and text");
  CLI::Option* dumpJson = dump->add_flag("--json", r.dump.json, "Print one JSON object");
  dump->add_flag("--json-lines", r.dump.jsonLines, "One JSON object per item, one to a line")
      ->excludes(dumpJson);
  dump->add_flag("--yes", r.dump.yes, "Read a packet whose first item is bad");
  dump->add_option("PACKET", r.dump.packet, "Packet file")->required();

  CLI::App* show = app.add_subcommand("show", "The text of one item");
  show->add_option("PACKET", r.show.packet, "Packet file")->required();
  show->add_option("N", r.show.number, "Item number")->required();
  // --raw, --json and --render are three forms of the same output. Each later flag excludes the
  // earlier ones, which makes all three pairs exclusive; a fourth form would have to exclude these
  // three.
  CLI::Option* raw = show->add_flag(
      "--raw", r.show.raw, "The text's bytes unchanged, control codes too: for a pipe or a file");
  CLI::Option* json =
      show->add_flag("--json", r.show.json,
                     "The item's fields, text and decoded record as one JSON object")
          ->excludes(raw);
  show->add_flag("--yes", r.show.yes, "Read a packet whose first item is bad");
  show->add_flag("--render", r.show.render,
                 "The text as the viewer draws it: header box, colours, ANSI art")
      ->excludes(raw)
      ->excludes(json);
  show->add_option("--opt-val", r.show.optVal,
                   "Optional lines of this level and above are shown (default 0: all)")
      ->check(CLI::Range(0, 9));

  CLI::App* rewrite = app.add_subcommand("rewrite", "Delete items and rewrite the packet");
  rewrite->add_option("PACKET", r.rewrite.packet, "Packet file")->required();
  // No check is attached here, so the parser does not judge the N or N-M syntax; that syntax is
  // the one ParseItemRange reads.
  rewrite->add_option("--delete", r.rewrite.deletes, "Items to delete, such as 3-7 or 12");
  AddNodeOption(*rewrite, r.rewrite.node);
  rewrite->add_flag("--yes", r.rewrite.yes, "Load a packet whose first item is bad");
  rewrite->add_flag("--delete-matching", r.rewrite.deleteMatching,
                    "Delete the items matching the criteria below (within --delete ranges)");
  AddCriteriaOptions(*rewrite, r.rewrite.criteria);
}

void AddBoardCommands(CLI::App& app, Requests& r) {
  CLI::App* board = app.add_subcommand("board", "List the networks and packets of a board");
  board->add_option("DIR", r.board.dir,
                    "The board's main directory (holding CONFIG.DAT or config.json)");
  board->add_flag("--json", r.board.json, "JSON output");

  CLI::App* nodes = app.add_subcommand("nodes", "List a network's node list with regions");
  nodes->add_option("--board", r.nodes.board, "The board's main directory");
  // No range check here, so a number such as 0 gets past the parser. The option is kept in a
  // variable for the exclusion below, and Chosen looks it up again by name to record whether it
  // was given.
  CLI::Option* network = nodes->add_option("--network", r.nodes.network, "Network number (from 1)");
  // A list file named directly takes the place of a network's own list, so giving both the file
  // and --network is refused.
  nodes->add_option("BBSDATA.NET", r.nodes.file, "A node list file to read instead")
      ->excludes(network);
  nodes->add_flag("--json", r.nodes.json, "JSON output");
  // Starts at 1, unlike --node, so 0 is refused as a destination. The value lands in the side
  // field, not in the request.
  nodes->add_option("--route", r.routeTarget, "Show the route towards node N, hop by hop")
      ->check(CLI::Range(1, 65535))
      ->option_text("N");

  CLI::App* contacts = app.add_subcommand(
      "contacts", "List a network's contact.net with each node's pending packet");
  contacts->add_option("--board", r.contacts.board, "The board's main directory");
  // Taken as text, since it may be a number or a name, and resolved once the board's network list
  // has been read. Left empty, it selects the first network there.
  contacts->add_option("--network", r.contacts.network, "Network number (from 1) or name")
      ->option_text("N|NAME");
  contacts->add_flag("--json", r.contacts.json, "JSON output");

  CLI::App* demo = app.add_subcommand("demo-board", "Write the demo board into a new directory");
  demo->add_option("DIR", r.demoBoard.dir, "Directory to create (must be missing or empty)")
      ->required();
  demo->add_flag("--wwiv5", r.demoBoard.wwiv5, "Lay the board out as WWIV 5 on Linux does");
}

void AddSearchCommand(CLI::App& app, Requests& r) {
  CLI::App* sub = app.add_subcommand(
      "search", "Items matching criteria, in the syntax of the viewer's search form (F10)");
  sub->add_option("PACKET", r.search.packet, "Packet file")->required();
  AddCriteriaOptions(*sub, r.search.criteria);
  CLI::Option* json = sub->add_flag(
      "--json", r.search.json, "Print one JSON object: the packet, the criteria and the items");
  CLI::Option* lines = sub->add_flag("--json-lines", r.search.jsonLines,
                                     "One JSON object per matching item, one to a line")
                           ->excludes(json);
  // A bare count cannot be combined with either JSON form. With the exclusion between --json and
  // --json-lines, at most one of the three output flags can be set.
  sub->add_flag("--count", r.search.count, "Only the number of matching items")
      ->excludes(json)
      ->excludes(lines);
  sub->add_flag("--yes", r.search.yes, "Read a packet whose first item is bad");
  sub->footer(
      "Exit status: 0 some item matched, 1 none did, 2 unreadable packet or invalid criteria.");
}

void AddSubCommand(CLI::App& app, Requests& r) {
  CLI::App* sub = app.add_subcommand("sub", "The SUBS.* line of a post's sub, as ALT+U finds it");
  sub->add_option("PACKET", r.sub.packet, "Packet file (its directory holds the SUBS.* lists)")
      ->required();
  sub->add_option("N", r.sub.number, "Item number")->required();
  sub->add_flag("--json", r.sub.json, "Print the line's fields as one JSON object");
  sub->add_flag("--yes", r.sub.yes, "Read a packet whose first item is bad");
}

void AddExtractCommand(CLI::App& app, Requests& r) {
  // This must stay a reference: the options keep the addresses of e's fields, and a local copy
  // would be gone by the time the command line is parsed.
  ExtractRequest& e = r.extract;
  CLI::App* sub = app.add_subcommand("extract", "Write mail and posts to a DOS text file");
  sub->add_option("PACKET", e.packet, "Packet file")->required();
  sub->add_option("-o", e.output, "Output text file")->required();
  sub->add_option("--items", e.items, "Items to extract, such as 3-7 or 12 (default: all)");
  sub->add_flag("--header", e.header, "Include the message header block");
  sub->add_flag("--optional-lines", e.optionalLines, "Include optional lines");
  sub->add_flag("--colour", e.colour, "Keep WWIV heart and pipe colour codes");
  sub->add_flag("--force-lf", e.forceLf, "Put an LF after every CR that has none");
  sub->add_option("--network", e.network, "Network name in front of the Post row");
  CLI::Option* append = sub->add_flag("--append", e.append, "Append to an existing file");
  // Appending and overwriting contradict each other, so the pair is refused at parse time, before
  // the output file is touched.
  sub->add_flag("--force", e.force, "Overwrite an existing file")->excludes(append);
  sub->add_flag("--utf8", e.utf8, "Write UTF-8 with LF line ends instead of CP437 with CR LF");
  sub->add_flag("--yes", e.yes, "Read a packet whose first item is bad");
  AddCriteriaOptions(*sub, e.criteria);
}

// --quiet and --verbose, on every command.
void AddVerbosityOptions(CLI::App& app) {
  // The empty filter makes CLI11 return every registered command, whereas get_subcommands()
  // without an argument returns those met in the parse. Nothing has been parsed yet at this point,
  // so the filter form is needed.
  for (CLI::App* sub : app.get_subcommands({})) {
    // Neither flag is bound to a variable; VerbosityOf asks later how often each one occurred.
    CLI::Option* quiet =
        sub->add_flag("--quiet,-q")->description("No progress, only errors and warnings");
    sub->add_flag("--verbose,-v")
        ->description("Every step's progress, on any standard error")
        ->excludes(quiet);
  }
}

// The last command named on the command line; null when none was.
const CLI::App* ParsedCommand(const CLI::App& app) {
  // CLI11 notes a command as soon as it meets its name, before reading that command's arguments.
  // The result is therefore usable after a failed parse too, which is what lets Wrong name the
  // command.
  const auto parsed = app.get_subcommands();
  return parsed.empty() ? nullptr : parsed.back();
}

// get_option throws when the name is unknown, so each command must have been through
// AddVerbosityOptions. The order of the two tests does not matter, as the flags exclude each
// other.
Verbosity VerbosityOf(const CLI::App* command) {
  if (!command) return Verbosity::Normal;
  if (command->get_option("--quiet")->count() > 0) return Verbosity::Quiet;
  if (command->get_option("--verbose")->count() > 0) return Verbosity::Verbose;
  return Verbosity::Normal;
}

// A wrong command line in one line: what is wrong, by name, and where to read what is
// accepted.
std::string Wrong(const CLI::App& app, const CLI::ParseError& e, int argc, char** argv) {
  const CLI::App* command = ParsedCommand(app);
  // No command was recognised, so the first word is the one to blame: "torva-pkt scna x" gives
  // unknown command "scna". With no words at all, the message lists the commands instead.
  if (!command) {
    if (argc < 2) {
      std::string names;
      for (const CLI::App* sub : app.get_subcommands({}))
        names += (names.empty() ? "" : ", ") + sub->get_name();
      return "no command given (" + names + "); try torva-pkt --help";
    }
    const std::string first = argv[1];
    return std::string(first.starts_with("-") ? "unknown option" : "unknown command") + " \"" +
           first + "\"; try torva-pkt --help";
  }
  const std::string name = command->get_name();
  const std::string help = "; try torva-pkt " + name + " --help";
  // Leftover words get a message of their own, naming the first of them: "sub a.net 3 --foo" gives
  // sub: unknown option "--foo". Other errors, such as a missing argument or a value out of range,
  // fall through to CLI11's text.
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::vector<std::string> extras = command->remaining();
    if (!extras.empty()) {
      const std::string& extra = extras.front();
      return name + ": " + (extra.starts_with("-") ? "unknown option" : "unexpected argument") +
             " \"" + extra + "\"" + help;
    }
  }
  return name + ": " + e.what() + help;
}

// The parsed command's request.
std::optional<Request> Chosen(const CLI::App& app, Requests& r) {
  // get_subcommand throws for a name that was never registered, so the strings below must match
  // those given to add_subcommand exactly.
  const auto parsed = [&](const char* name) { return app.get_subcommand(name)->parsed(); };
  if (parsed("scan")) return r.scan;
  if (parsed("check")) return r.check;
  if (parsed("dump")) return r.dump;
  if (parsed("show")) return r.show;
  if (parsed("rewrite")) return r.rewrite;
  if (parsed("board")) return r.board;
  if (parsed("nodes")) {
    const CLI::App* nodes = app.get_subcommand("nodes");
    // Taken from the option's count, because the stored number alone cannot tell an explicit
    // --network from the default.
    r.nodes.networkGiven = nodes->get_option("--network")->count() > 0;
    if (nodes->get_option("--route")->count() > 0) r.nodes.route = r.routeTarget;
    return r.nodes;
  }
  if (parsed("demo-board")) return r.demoBoard;
  if (parsed("contacts")) return r.contacts;
  if (parsed("search")) return r.search;
  if (parsed("sub")) return r.sub;
  if (parsed("extract")) return r.extract;
  // A command that is registered but has no line above would end here, and ParseCommandLine would
  // then return no request with status 0. A new command needs its line here and its type in the
  // Request variant.
  return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CLI::App app{"torva-pkt - batch work on WWIV network packets", "torva-pkt"};
  // Exactly one command: none at all is a parse error, which Wrong puts into words.
  app.require_subcommand(1);
  app.set_version_flag("--version", common::VersionLine("torva-pkt"));
  // Must live until Chosen has copied the selected request out, since all options write into it.
  Requests r;
  AddPacketCommands(app, r);
  AddBoardCommands(app, r);
  AddSearchCommand(app, r);
  AddSubCommand(app, r);
  AddExtractCommand(app, r);
  // Has to come after the other Add calls: it walks the commands registered so far, and one added
  // later would lack --quiet and --verbose, making VerbosityOf throw.
  AddVerbosityOptions(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports help and version requests as exceptions with exit code 0; app.exit prints
    // their text and returns that code. Real errors bypass app.exit, which would print CLI11's own
    // wording.
    if (e.get_exit_code() == 0) return {std::nullopt, app.exit(e)};  // --help, --version
    std::cerr << "torva-pkt: " << Wrong(app, e, argc, argv) << "\n";
    return {std::nullopt, 2};
  }
  return {Chosen(app, r), 0, VerbosityOf(ParsedCommand(app))};
}

}  // namespace torva::pkt
