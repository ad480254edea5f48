#include "tools/command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <set>
#include <vector>

#include "olvenna_version.h"
#include "tools/closest_name.h"
#include "tools/commands.h"
#include "tools/output_file.h"

namespace olvenna::cli {
namespace {

constexpr int kUsageExit = 2;

// The line's leftovers, without the "--" that ends the options.
std::vector<std::string> Leftovers(const CLI::App& app) {
  std::vector<std::string> left;
  for (const std::string& s : app.remaining())
    if (s != "--") left.push_back(s);
  return left;
}

std::string HelpHint(const CLI::App* command) {
  return command ? "; see 'olvenna " + command->get_name() + " --help'" : "; see 'olvenna --help'";
}

// The closest names, or for a one-letter option (-v) the one long option
// that starts with its letter (--version).
std::string Hint(const std::string& word, const std::vector<std::string>& names) {
  if (word.size() != 2 || word[0] != '-' || word[1] == '-') return DidYouMean(ClosestNames(word, names));
  std::vector<std::string> starting;
  for (const std::string& n : names)
    if (n.size() > 3 && n.compare(0, 3, "-" + word) == 0) starting.push_back(n);
  return starting.size() == 1 ? DidYouMean(starting) : "";
}

std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* o : command.get_options()) {
    for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
    for (const std::string& n : o->get_snames()) names.push_back("-" + n);
  }
  return names;
}

// Breaks `text` into lines of at most `width` characters at spaces (CLI11
// prints descriptions as they are), keeping line breaks already there.
std::string Wrap(const std::string& text, size_t width) {
  std::string out, line, word;
  auto flushWord = [&] {
    if (word.empty()) return;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\n') {
      flushWord();
      if (c == '\n') {
        out += line + "\n";
        line.clear();
      }
    } else {
      word += c;
    }
  }
  flushWord();
  return out + line;
}

// Help that fits a terminal of 80 columns: descriptions beside the option
// names, footers across the whole width.
void WrapHelp(CLI::App& app) {
  constexpr size_t kNames = 30, kWidth = 79;
  app.get_formatter()->column_width(kNames);
  // A command's description also stands beside its name in the list.
  app.description(Wrap(app.get_description(), app.get_parent() ? kWidth - kNames : kWidth));
  app.footer(Wrap(app.get_footer(), kWidth));
  for (CLI::Option* o : app.get_options()) o->description(Wrap(o->get_description(), kWidth - kNames));
  for (CLI::App* c : app.get_subcommands({})) {
    c->group("Commands");
    WrapHelp(*c);
  }
}

int UsageError(const std::string& message) {
  Fail(message);
  return kUsageExit;
}

// One line for what CLI11 found wrong, with the option's name as typed.
int ParseFailure(const CLI::App& app, const CLI::ParseError& e) {
  const CLI::App* command = app.get_subcommands().empty() ? nullptr : app.get_subcommands()[0];
  std::string message = e.what();
  const size_t colon = message.find(':');
  // "--preset: 1 required NAME|INDEX missing"
  if (e.get_name() == "ArgumentMismatch" && colon != std::string::npos &&
      message.find(" missing") != std::string::npos)
    message = message.substr(0, colon) + " needs a value";
  // "--block: must be …" from our checks
  if (e.get_name() == "ValidationError" && colon != std::string::npos && message.compare(colon, 2, ": ") == 0)
    message.erase(colon, 1);
  return UsageError((command ? command->get_name() + ": " : "") + message + HelpHint(command));
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* c : app.get_subcommands({})) names.push_back(c->get_name());
  return names;
}

// Arguments the parser did not take: unknown commands, unknown options,
// file names a command has no place for. `names` are the arguments that
// came after "--", where even "-x" is a name.
int ExtrasFailure(const CLI::App& app, const CLI::App* command, const std::string& extra,
                  const std::set<std::string>& names) {
  const bool option = extra.size() > 1 && extra[0] == '-' && !names.count(extra);
  if (!command) {
    if (option)
      return UsageError("unknown option '" + extra + "'" + Hint(extra, OptionNames(app)) +
                        " (a command's options go after its name)" + HelpHint(nullptr));
    return UsageError("unknown command '" + extra + "'" + Hint(extra, CommandNames(app)) + HelpHint(nullptr));
  }
  const std::string& name = command->get_name();
  if (option)
    return UsageError(name + ": unknown option '" + extra + "'" + Hint(extra, OptionNames(*command)) +
                      HelpHint(command));
  return UsageError(name + ": unexpected argument '" + extra + "'" + HelpHint(command));
}

// The arguments after the first "--" that do not also stand before it.
std::set<std::string> NamesAfterMark(int argc, const char* const* argv) {
  std::set<std::string> before, after;
  bool marked = false;
  for (int i = 1; i < argc; ++i) {
    if (!marked && std::strcmp(argv[i], "--") == 0) {
      marked = true;
      continue;
    }
    (marked ? after : before).insert(argv[i]);
  }
  for (const std::string& b : before) after.erase(b);
  return after;
}

// `olvenna help [COMMAND]`: the help of the program or of COMMAND.
int PrintHelp(const CLI::App& app, const std::string& name) {
  if (name.empty()) {
    // app.help() would describe the command chosen, `help` itself.
    std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return 0;
  }
  for (const CLI::App* c : app.get_subcommands({}))
    if (c->get_name() == name) {
      std::cout << c->help(app.get_name());
      return 0;
    }
  return UsageError("help: no command is named '" + name + "'" + Hint(name, CommandNames(app)) + HelpHint(nullptr));
}

// Standard output carries data (a list, the help): a failure to write all
// of it (`olvenna presets > /dev/full`) fails the command.
int CheckStandardOutput(int code) {
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  if ((flushed && !std::ferror(stdout) && std::cout) || code != 0) return code;
  // errno is the failed write's: nothing since has touched it.
  return Fail(std::string("cannot write standard output: ") + std::strerror(errno));
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv) {
  CLI::App app{
      "Olvenna, the synthesised-room convolution reverb, from the command line: render audio files "
      "through the plug-in, synthesise its impulse response, write its state, draw its editor.",
      "olvenna"};
  app.set_version_flag("--version", std::string("olvenna ") + kVersionString, "Print the version and exit");
  app.require_subcommand(0, 1);
  // A repeated option keeps its last value (--set collects them all).
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Unknown arguments are collected, not thrown, so that the error can name
  // the closest command or option.
  app.allow_extras();
  std::vector<Command> commands = {AddRender(app),   AddIr(app),      AddState(app),  AddSnapshot(app),
                                   AddConvolve(app), AddPresets(app), AddParams(app), AddDemoSignals(app)};
  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", "Describe a command (as COMMAND --help does)");
  help->add_option("COMMAND", helpTopic, "The command; none: the program")->type_name("COMMAND");
  commands.push_back({help, [&] { return PrintHelp(app, helpTopic); }});
  for (const Command& c : commands) c.app->allow_extras();
  app.footer("'olvenna COMMAND --help' or 'olvenna help COMMAND' describes a command and its options.");
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  WrapHelp(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version: on standard output
    return CheckStandardOutput(app.exit(e));
  } catch (const CLI::ParseError& e) {
    return ParseFailure(app, e);
  }

  const Command* chosen = nullptr;
  for (const Command& c : commands)
    if (c.app->parsed()) chosen = &c;
  const std::set<std::string> names = NamesAfterMark(argc, argv);
  const std::vector<std::string> extras = Leftovers(app);
  // What the command's "--" handed back to the program is the command's.
  if (!extras.empty())
    return ExtrasFailure(app, chosen && names.count(extras[0]) ? chosen->app : nullptr, extras[0], names);
  if (!chosen) {
    std::fputs(app.help().c_str(), stderr);
    return kUsageExit;
  }
  const std::vector<std::string> commandExtras = Leftovers(*chosen->app);
  if (!commandExtras.empty()) return ExtrasFailure(app, chosen->app, commandExtras[0], names);

  // When a result goes to our standard output, messages must not mix into it.
  for (int i = 2; i < argc; ++i)
    if (NamesStandardOutput(argv[i])) ReportToStandardError();
  try {
    return CheckStandardOutput(chosen->run());
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace olvenna::cli
