#include "cli/Options.h"

#include "cli/Console.h"
#include "config/Config.h"
#include "config/Settings.h"
#include "project/BuildOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <optional>

namespace vbfleet::cli {

namespace {

// "--status=LIST" reads as "--status LIST": the two modes are switches and
// LIST stands on its own, so that options come in any order.
QStringList splitGluedModes(const QStringList &arguments)
{
    QStringList result;
    for (const QString &a : arguments) {
        bool split = false;
        for (const QString &mode : {QStringLiteral("--status="), QStringLiteral("--build="), QStringLiteral("--order="),
                                    QStringLiteral("--plan=")}) {
            if (a.startsWith(mode)) {
                result << mode.chopped(1) << a.mid(mode.size());
                split = true;
                break;
            }
        }
        if (!split)
            result << a;
    }
    return result;
}

// A whole number in [min, max], or nothing.
std::optional<int> wholeNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return int(value);
}

} // namespace

int parseOptions(const QStringList &arguments, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks and compiles the projects of a compile list without the window.\n"
                       "For vbfleet itself the first argument must be one of the options below; any other\n"
                       "command line names a compile list for the window."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Print the status of every entry of LIST. Exit 0 when none "
                                                   "needs compiling, 1 when one does, 2 on errors."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("With --status: print a JSON array; with --plan, a JSON object."));
    const QCommandLineOption why(QStringLiteral("why"),
                                 QStringLiteral("With --status: add why each marked entry needs compiling; of "
                                                "the files newer than its executable the newest is named."));
    const QCommandLineOption references(
        QStringLiteral("references"),
        QStringLiteral("With --status, --build and --plan: the files that Reference= lines name, "
                       "and the executables of list projects that Reference= and Object= lines "
                       "name, count as the project's files too, and the entries that reference "
                       "an entry to compile are compiled after it (default: the window's "
                       "setting \"参照も確認する\")."));
    const QCommandLineOption noReferences(QStringLiteral("no-references"),
                                          QStringLiteral("The plain rule, whatever the window's setting."));
    const QCommandLineOption define(QStringLiteral("define"),
                                    QStringLiteral("With --build: a conditional compilation constant for the "
                                                   "compiler (the IDE's /d); repeat for more. NAME is an "
                                                   "identifier, VALUE a whole number, True or False. Default: the "
                                                   "setting \"Defines\"."),
                                    QStringLiteral("NAME=VALUE"));
    const QCommandLineOption outDir(QStringLiteral("outdir"),
                                    QStringLiteral("With --build, --status and --plan: every executable goes to "
                                                   "(and is looked for in) DIR, the IDE's /outdir. Default: the "
                                                   "setting \"OutDir\", else each project's own folder."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption build(QStringLiteral("build"),
                                   QStringLiteral("Compile the entries of LIST. Exit 0 when every compiled project "
                                                  "was built and none of them needs compiling afterwards, 1 "
                                                  "otherwise, 2 on errors."));
    const QCommandLineOption all(QStringLiteral("all"),
                                 QStringLiteral("With --build: compile every entry; with --plan, plan them all."));
    const QCommandLineOption needed(QStringLiteral("needed"),
                                    QStringLiteral("With --build and --plan: the entries marked 要 (default)."));
    const QCommandLineOption compiler(QStringLiteral("compiler"),
                                      QStringLiteral("With --build: the compiler to run instead of the stored one."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption jobs(QStringLiteral("jobs"),
                                  QStringLiteral("With --build: run up to N compilers at once (default: the "
                                                 "window's setting, at first 1)."),
                                  QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("With --build: end a compiler that runs longer than SECONDS "
                                                    "(0 = no limit; default: the window's setting, at first "
                                                    "1800)."),
                                     QStringLiteral("SECONDS"));
    const QCommandLineOption order(QStringLiteral("order"),
                                   QStringLiteral("Print the entries of LIST in an order in which every project "
                                                  "comes after the projects whose executables, DLLs or OCXs it "
                                                  "references. Exit 0, or 2 with the members of a reference "
                                                  "cycle on stderr."));
    const QCommandLineOption plan(QStringLiteral("plan"),
                                  QStringLiteral("Print the entries to compile (as --build chooses them) in units "
                                                 "that can be built apart: one unit a line, in build order, keys "
                                                 "separated by tabs. Exit 0, or 2 with the members of a reference "
                                                 "cycle on stderr."));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("With --build: compile this entry; repeat for more. Exactly the "
                                                 "entries given are compiled, in build order."),
                                  QStringLiteral("KEY"));
    const QCommandLineOption onlyFrom(QStringLiteral("only-from"),
                                      QStringLiteral("With --build: compile the entries whose keys FILE holds, one "
                                                     "a line (UTF-8)."),
                                      QStringLiteral("FILE"));
    parser.addOptions({status, json, why, references, noReferences, build, order, plan, all, needed, compiler, jobs,
                       timeout, only, onlyFrom, define, outDir});
    parser.addPositionalArgument(QStringLiteral("LIST"), QStringLiteral("The compile list (.bset)."));

    const auto refuse = [](const QString &text) {
        printError(text);
        printError(QStringLiteral("see vbfleet --help"));
        return kUsage;
    };
    if (!parser.parse(splitGluedModes(arguments)))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return kClean;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return kClean;
    }
    if (int(parser.isSet(status)) + int(parser.isSet(build)) + int(parser.isSet(order)) + int(parser.isSet(plan)) != 1)
        return refuse(QStringLiteral("give one of --status LIST, --build LIST, --order LIST and --plan LIST"));
    const QStringList lists = parser.positionalArguments();
    if (lists.isEmpty())
        return refuse(QStringLiteral("no LIST given"));
    if (lists.size() > 1)
        return refuse(QStringLiteral("only one LIST can be given, not also '%1'").arg(lists[1]));
    options.list = lists.first();

    if (parser.isSet(references) && parser.isSet(noReferences))
        return refuse(QStringLiteral("--references and --no-references exclude each other"));
    if (parser.isSet(references) || parser.isSet(noReferences))
        options.referencesGiven = parser.isSet(references);
    if (parser.isSet(outDir)) {
        options.outDir = parser.value(outDir);
        options.outDirGiven = true;
        if (options.outDir.isEmpty())
            return refuse(QStringLiteral("--outdir needs a folder"));
    }

    if (parser.isSet(status)) {
        options.mode = Options::Mode::Status;
        for (const QCommandLineOption *buildOnly :
             {&all, &needed, &compiler, &jobs, &timeout, &only, &onlyFrom, &define}) {
            if (parser.isSet(*buildOnly))
                return refuse(QStringLiteral("--%1 goes with --build only").arg(buildOnly->names().first()));
        }
        options.json = parser.isSet(json);
        options.why = parser.isSet(why);
        return kGoOn;
    }

    if (parser.isSet(order)) {
        options.mode = Options::Mode::Order;
        for (const QCommandLineOption *other : {&json, &why, &references, &noReferences, &all, &needed, &compiler,
                                                &jobs, &timeout, &only, &onlyFrom, &define, &outDir}) {
            if (parser.isSet(*other))
                return refuse(QStringLiteral("--%1 does not go with --order").arg(other->names().first()));
        }
        return kGoOn;
    }

    if (parser.isSet(plan)) {
        options.mode = Options::Mode::Plan;
        for (const QCommandLineOption *other : {&why, &compiler, &jobs, &timeout, &only, &onlyFrom, &define}) {
            if (parser.isSet(*other))
                return refuse(QStringLiteral("--%1 does not go with --plan").arg(other->names().first()));
        }
        if (parser.isSet(all) && parser.isSet(needed))
            return refuse(QStringLiteral("--all and --needed exclude each other"));
        options.all = parser.isSet(all);
        options.json = parser.isSet(json);
        return kGoOn;
    }

    options.mode = Options::Mode::Build;
    for (const QCommandLineOption *notForBuild : {&json, &why}) {
        if (parser.isSet(*notForBuild))
            return refuse(QStringLiteral("--%1 does not go with --build").arg(notForBuild->names().first()));
    }
    if (parser.isSet(all) && parser.isSet(needed))
        return refuse(QStringLiteral("--all and --needed exclude each other"));
    options.all = parser.isSet(all);
    // A farm's unit names its entries: the list's marks do not choose them.
    if ((parser.isSet(only) || parser.isSet(onlyFrom)) && (parser.isSet(all) || parser.isSet(needed)))
        return refuse(QStringLiteral("--only and --only-from exclude --all and --needed"));
    options.only = parser.values(only);
    options.onlyFrom = parser.values(onlyFrom);
    for (const QString &key : std::as_const(options.only)) {
        if (key.isEmpty())
            return refuse(QStringLiteral("--only needs a key"));
    }
    for (const QString &file : std::as_const(options.onlyFrom)) {
        if (file.isEmpty())
            return refuse(QStringLiteral("--only-from needs a file"));
    }
    if (parser.isSet(define)) {
        options.definesGiven = true;
        for (const QString &value : parser.values(define))
            options.defines += splitDefines(value);
    }
    if (parser.isSet(compiler)) {
        options.compiler = parser.value(compiler);
        if (options.compiler.isEmpty())
            return refuse(QStringLiteral("--compiler needs a path"));
    }
    // A number option takes the range of the setting it stands in for.
    const auto number = [&](const QCommandLineOption &option, Setting setting, int &value) {
        const SettingDef &def = settingDef(setting);
        const std::optional<int> n = wholeNumber(parser.value(option), int(def.min), int(def.max));
        if (n)
            value = *n;
        return n.has_value();
    };
    if (parser.isSet(jobs) && !number(jobs, Setting::Jobs, options.jobs))
        return refuse(QStringLiteral("--jobs needs a whole number from 1 to %1, not '%2'")
                          .arg(settingDef(Setting::Jobs).max)
                          .arg(parser.value(jobs)));
    if (parser.isSet(timeout) && !number(timeout, Setting::CompileTimeout, options.timeout))
        return refuse(QStringLiteral("--timeout needs a number of seconds from 0 to %1, not '%2'")
                          .arg(settingDef(Setting::CompileTimeout).max)
                          .arg(parser.value(timeout)));
    return kGoOn;
}

void applySettings(Options &options, const Config &config)
{
    options.references = options.referencesGiven.value_or(config.checkReferences);
    if (!options.definesGiven)
        options.defines = splitDefines(config.defines);
    if (!options.outDirGiven)
        options.outDir = config.outDir;
}

} // namespace vbfleet::cli
