// zelk20ctl's options and its settings file, and what a bad use of them says.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/commands.h"
#include "process/version.h"
#include "cli/options.h"
#include "cli/settings_file.h"
#include "tests/support/temp_folder.h"

namespace zelk20::cli {
namespace {

// Lets each case write its arguments as a braced list. The ParsedOptions it returns holds either
// filled options or, when they are empty, an error text that the tests below compare word for
// word.
ParsedOptions parse(std::vector<std::string_view> arguments) { return parse_options(arguments); }

TEST(Options, CommandsAndTheirOptions) {
    // Monitor's options may follow the command in any order. "--seconds 2.5" shows seconds is a
    // fractional number kept as an optional; value_or(0) makes an absent value fail the check
    // instead of dereferencing an empty optional.
    const auto monitor = parse({"monitor", "--port", "COM11", "--csv", "log.csv", "--seconds", "2.5", "--lang", "de"});
    ASSERT_TRUE(monitor.options) << monitor.error;
    EXPECT_EQ(monitor.options->command, Command::monitor);
    EXPECT_EQ(monitor.options->port, "COM11");
    EXPECT_EQ(monitor.options->csv_file, "log.csv");
    EXPECT_DOUBLE_EQ(monitor.options->seconds.value_or(0), 2.5);
    EXPECT_EQ(monitor.options->language, Language::german);
    EXPECT_EQ(monitor.options->csv_format, std::nullopt);  // plain
    const auto excel = parse({"monitor", "--csv-format", "excel-de", "--csv", "log.csv"});
    ASSERT_TRUE(excel.options) << excel.error;
    EXPECT_EQ(excel.options->csv_format, CsvFormat::excel_de);
    // value_or(Options{}) keeps a refused parse from dereferencing an empty optional; the default
    // Options then makes the comparison fail instead.
    EXPECT_EQ(parse({"monitor", "--csv", "log.csv", "--csv-format", "plain"}).options.value_or(Options{}).csv_format,
              CsvFormat::plain);

    // The CA is read before the port is opened: a file of the test's own.
    const test::TempFolder folder;
    const std::string ca = (folder.path() / "plant.pem").string();
    std::ofstream(ca) << "-----BEGIN CERTIFICATE-----\n";
    const auto mqtt = parse({"monitor", "--mqtt", "mqtts://cab@broker:8884", "--name", "cabinet7-COM1",
                             "--mqtt-discovery", "--mqtt-ca", ca});
    ASSERT_TRUE(mqtt.options) << mqtt.error;
    EXPECT_EQ(mqtt.options->mqtt, (mqtt::BrokerAddress{.tls = true, .user = "cab", .host = "broker", .port = 8884}));
    EXPECT_EQ(mqtt.options->name, "cabinet7-COM1");
    EXPECT_EQ(mqtt.options->discovery_prefix, "homeassistant");
    EXPECT_EQ(mqtt.options->mqtt_ca, ca);
    EXPECT_EQ(parse({"monitor", "--mqtt", "mqtt://b", "--mqtt-discovery=plant/ha"}).options.value_or(Options{}).discovery_prefix,
              "plant/ha");
    // Without --name the name stays unset: the parse fills in no default from the port or broker.
    EXPECT_EQ(parse({"monitor", "--mqtt", "mqtt://b"}).options.value_or(Options{}).name, std::nullopt);
    // An IPv6 host is written in brackets. The brackets are stripped from host, and ipv6 is set.
    EXPECT_EQ(parse({"monitor", "--modbus", "[::1]:1502"}).options.value_or(Options{}).modbus,
              (modbus::ModbusAddress{.host = "::1", .port = 1502, .ipv6 = true}));

    // The refused cases show --csv-keep needs --csv-daily and both need --csv, so all three are
    // given here; 31 lands in csv_keep_days.
    const auto daily = parse({"monitor", "--csv", "x.csv", "--csv-replace", "--csv-daily", "--csv-keep", "31"});
    ASSERT_TRUE(daily.options) << daily.error;
    EXPECT_TRUE(daily.options->csv_replace);
    EXPECT_TRUE(daily.options->csv_daily);
    EXPECT_EQ(daily.options->csv_keep_days, 31);
    // csv_replace is off unless --csv-replace is given.
    EXPECT_FALSE(parse({"monitor", "--csv", "x.csv"}).options.value_or(Options{}).csv_replace);

    // For write, the positional argument is the configuration file, and options may follow it. A
    // device path is kept as the port unchanged, and without --lang the language is English.
    const auto write = parse({"write", "module.cfg", "--verify", "--port", "/dev/ttyUSB0"});
    ASSERT_TRUE(write.options) << write.error;
    EXPECT_EQ(write.options->config_file, "module.cfg");
    EXPECT_TRUE(write.options->verify);
    EXPECT_EQ(write.options->port, "/dev/ttyUSB0");
    EXPECT_EQ(write.options->language, Language::english);

    // diff takes its configuration file positionally, the same way write does.
    const auto diff = parse({"diff", "plant.txt", "--port", "COM4"});
    ASSERT_TRUE(diff.options) << diff.error;
    EXPECT_EQ(diff.options->command, Command::diff);
    EXPECT_EQ(diff.options->config_file, "plant.txt");
    EXPECT_EQ(diff.options->port, "COM4");

    // read with no --port falls back to COM1.
    const auto read = parse({"read"});
    ASSERT_TRUE(read.options);
    EXPECT_EQ(read.options->port, "COM1");
    // Any case names the port; it goes on under its usual spelling.
    EXPECT_EQ(parse({"read", "--port", "com10"}).options.value_or(Options{}).port, "COM10");
    // A COMn name in any case is upper-cased. A refused one (com12 in the cases below) is quoted
    // back in the spelling the user gave.
    EXPECT_EQ(parse({"read", "--port", "Com2"}).options.value_or(Options{}).port, "COM2");
    // --defaults stands in for write's configuration file; giving both is refused.
    EXPECT_EQ(parse({"write", "--defaults"}).options.value_or(Options{}).defaults, true);
    // report takes the PDF's name positionally. 1440 is accepted because it is the upper bound
    // named in the refusal text, while 1440.5 is refused.
    const auto report = parse({"report", "visit.pdf", "--minutes", "1440", "--port", "COM3"});
    ASSERT_TRUE(report.options) << report.error;
    EXPECT_EQ(report.options->command, Command::report);
    EXPECT_EQ(report.options->report_file, "visit.pdf");
    EXPECT_DOUBLE_EQ(report.options->minutes.value_or(0), 1440);
    EXPECT_EQ(report.options->port, "COM3");
    // Without --minutes the value stays unset; the trailing comment says report then covers one
    // minute.
    EXPECT_EQ(parse({"report", "visit.pdf"}).options.value_or(Options{}).minutes, std::nullopt);  // one minute
    // ports accepts --lang even though it refuses --port.
    const auto ports = parse({"ports", "--lang", "de"});
    ASSERT_TRUE(ports.options) << ports.error;
    EXPECT_EQ(ports.options->command, Command::ports);
    EXPECT_EQ(ports.options->language, Language::german);
}

// Each case must be refused with exactly this text, so rewording a message in the parser means
// changing it here too. The German cases show --lang takes effect wherever it stands: after the
// faulty option, or before the command, as in the case ending in "read".
TEST(Options, RefusedWithTheReasonInTheLanguageAskedFor) {
    struct Case {
        std::vector<std::string_view> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{}, "a command is needed: monitor, read, write, diff, ports or report"},
        {{"ports", "--port", "COM2"}, "--port goes with monitor, read, write, diff and report"},
        {{"ports", "--frames", "3"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"flash"}, "unknown command flash"},
        {{"read", "--baud", "19200"}, "unknown option --baud"},
        {{"read", "--port", "COM12"}, "there is no port COM12; the ports are COM1 to COM11"},
        {{"read", "--port", "COM0"}, "there is no port COM0; the ports are COM1 to COM11"},
        {{"read", "--port", "com12"}, "there is no port com12; the ports are COM1 to COM11"},
        {{"read", "--port"}, "--port needs a port name or a device path"},
        {{"read", "--lang", "fr"}, "--lang takes de or en"},
        {{"monitor", "--frames", "0"}, "--frames needs a whole number above 0"},
        {{"monitor", "--frames", "12x"}, "--frames needs a whole number above 0"},
        {{"monitor", "--seconds", "-1"}, "--seconds needs a number above 0, at most 315360000 (ten years)"},
        // Too large for the clock: refused, not run at once and blamed on the module.
        {{"monitor", "--seconds", "10000000000"}, "--seconds needs a number above 0, at most 315360000 (ten years)"},
        {{"monitor", "--frames", "99999999999999999999"}, "--frames needs a whole number above 0"},
        {{"monitor", "--frames", "5", "--seconds", "5"}, "give --frames or --seconds, not both"},
        {{"read", "--csv", "x.csv"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"read", "--csv-format", "plain"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"monitor", "--csv-format", "excel-de"}, "--csv-format, --csv-replace, --csv-daily and --csv-keep go with --csv"},
        {{"monitor", "--csv-daily"}, "--csv-format, --csv-replace, --csv-daily and --csv-keep go with --csv"},
        {{"monitor", "--csv", "x.csv", "--csv-keep", "7"}, "--csv-keep goes with --csv-daily"},
        {{"monitor", "--csv", "x.csv", "--csv-daily", "--csv-keep", "0"}, "--csv-keep needs a whole number of days, 1 to 3650"},
        {{"monitor", "--csv", "x.csv", "--csv-daily", "--csv-keep", "3651"},
         "--csv-keep needs a whole number of days, 1 to 3650"},
        {{"read", "--csv", "x.csv", "--csv-replace"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"monitor", "--csv", "x.csv", "--csv-format", "excel"}, "--csv-format takes plain or excel-de"},
        {{"monitor", "--csv", "x.csv", "--csv-format"}, "--csv-format takes plain or excel-de"},
        {{"monitor", "--csv", "x.csv", "--csv-format", "xlsx", "--lang", "de"}, "--csv-format nimmt plain oder excel-de"},
        {{"monitor", "--save", "x.cfg"}, "--save goes with read"},
        {{"read", "--verify"}, "--verify and --defaults go with write"},
        {{"write"}, "write needs a configuration file or --defaults"},
        {{"write", "a.cfg", "--defaults"}, "write needs a configuration file or --defaults"},
        {{"write", "a.cfg", "b.cfg"}, "unexpected argument b.cfg"},
        {{"diff"}, "diff needs a configuration file"},
        {{"diff", "--lang", "de"}, "diff braucht eine Konfigurationsdatei"},
        {{"diff", "a.cfg", "b.cfg"}, "unexpected argument b.cfg"},
        {{"diff", "a.cfg", "--verify"}, "--verify and --defaults go with write"},
        {{"diff", "a.cfg", "--save", "b.cfg"}, "--save goes with read"},
        {{"read", "--lang", "de", "--port", "COM12"}, "Port COM12 gibt es nicht; die Ports sind COM1 bis COM11"},
        {{"--port", "COM12", "--lang", "de", "read"}, "Port COM12 gibt es nicht; die Ports sind COM1 bis COM11"},
        {{"read", "--mqtt", "mqtt://broker"}, "--mqtt goes with monitor"},
        {{"read", "--modbus", "502"}, "--modbus goes with monitor"},
        {{"monitor", "--modbus", "plc.example:502"},
         "--modbus needs [ADDRESS:]PORT: PORT 1 to 65535, ADDRESS an IPv4 address (0.0.0.0: all) or an IPv6 address in "
         "brackets ([::1]), not plc.example:502"},
        {{"monitor", "--modbus", "::1:502", "--lang", "de"},
         "--modbus braucht [ADRESSE:]PORT: PORT 1 bis 65535, ADRESSE eine IPv4-Adresse (0.0.0.0: alle) oder eine "
         "IPv6-Adresse in Klammern ([::1]), nicht ::1:502"},
        {{"monitor", "--mqtt"}, "--mqtt needs mqtt://[user@]host[:port] or mqtts://[user@]host[:port], not "},
        {{"monitor", "--mqtt", "mqtt://broker", "--name"}, "--name  cannot be an MQTT topic: no +, # or / and no control characters"},
        {{"monitor", "--mqtt", "mqtt://b", "--mqtt-discovery=ha/#"},
         "--mqtt-discovery=ha/# cannot be an MQTT topic: no + or # and no control characters"},
        {{"monitor", "--mqtt-discovery"}, "--name, --mqtt-discovery and --mqtt-ca go with --mqtt"},
        {{"monitor", "--mqtt-ca", "ca.pem", "--lang", "de"}, "--name, --mqtt-discovery und --mqtt-ca gehören zu --mqtt"},
        {{"report"}, "report needs the PDF file's name"},
        {{"report", "--minutes", "5", "--lang", "de"}, "report braucht den Namen der PDF-Datei"},
        {{"report", "r.pdf", "s.pdf"}, "unexpected argument s.pdf"},
        {{"report", "r.pdf", "--minutes", "0"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"report", "r.pdf", "--minutes", "1440.5"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"report", "r.pdf", "--minutes", "ten"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"report", "r.pdf", "--minutes"}, "--minutes needs a number above 0, at most 1440 (a day)"},
        {{"monitor", "--minutes", "5"}, "--minutes goes with report"},
        {{"report", "r.pdf", "--seconds", "5"}, "--csv, --csv-format, --frames and --seconds go with monitor"},
        {{"report", "r.pdf", "--mqtt", "mqtt://b"}, "--mqtt goes with monitor"},
    };
    // Streaming the reason into EXPECT_FALSE names a case that was wrongly accepted. EXPECT_EQ
    // then compares the whole message, including the blank left by an empty value, as in "--name
    // cannot".
    for (const Case& c : cases) {
        const ParsedOptions parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.options) << c.reason;
        EXPECT_EQ(parsed.error, c.reason);
    }
}

// run writes help to out and returns exit_done. Only fragments are searched for, so the help may
// be reworded around them, but each exit code line must keep its exact spacing.
TEST(Run, HelpListsTheExitCodesAndBadUsageExitsTwo) {
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string_view> help = {"--help"};
    EXPECT_EQ(run(help, out, err), exit_done);
    for (const char* code : {"0  done", "1  the module did not answer", "2  bad input", "3  the port cannot be opened",
                             "128+N  a load or write stopped by signal N", "for a cron job say",
                             "is ended (SIGTERM, SIGKILL 2 s later). Its output",
                             "zelk20-monitor@PORT does with /etc/zelk20/monitor-PORT.conf.",
                             "4  diff: the module's configuration differs from the file"}) {
        // Each fragment is checked on its own, and the failure names the one missing.
        EXPECT_NE(out.str().find(code), std::string::npos) << code;
    }
    // Adapters numbered above COM11 are Windows' own: not spoken of here.
    EXPECT_EQ(out.str().find("COM12"), std::string::npos);
    // The same streams are reused. err collects whatever both calls wrote, and the search only
    // needs this call's message somewhere in it. Bad input returns exit_bad_input, which the help
    // lists as 2.
    const std::vector<std::string_view> bad = {"read", "--port", "COM99"};
    EXPECT_EQ(run(bad, out, err), exit_bad_input);
    EXPECT_NE(err.str().find("there is no port COM99"), std::string::npos);
}

// --version answers alone, before a command or after one, and touches no port.
TEST(Run, VersionIsTheProgramsOwn) {
    // Two lists: --version alone, and --version after a complete read command. Both must print
    // exactly "zelk20ctl ", ZELK20_VERSION and a newline, and nothing on err.
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"--version"}, std::vector<std::string_view>{"read", "--port", "COM3", "--version"}}) {
        // Fresh streams for each list let the exact-equality checks see only this run's output.
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(run(arguments, out, err), exit_done);
        EXPECT_EQ(out.str(), std::string("zelk20ctl ") + ZELK20_VERSION + "\n");
        EXPECT_EQ(err.str(), "");
    }
}

// A settings file the service names: a faulty line, a file that is no
// settings file at all or one that is too large is bad input, told at once
// with the file, the line and the reason.
TEST(Run, SettingsFileThatCannotBeUsedExitsTwoNamingFileAndLine) {
    // The files go in a folder of their own under gtest's TempDir. The loop uses EXPECT rather
    // than ASSERT, so the remove_all at the end still runs when a case fails.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "zelk20-settings";
    std::filesystem::create_directories(folder);
    // Binary mode writes the bytes as given, with no newline translation, so the BOM, the NUL and
    // the line ends reach the file unchanged.
    auto file = [&folder](const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const std::string faulty = file("faulty.conf", "mqtt = mqtt://broker\nbroker = other\n");
    const std::string bom = file("bom.conf", "\xEF\xBB\xBFlang = de\nbroker = other\n");
    // The explicit length keeps the NUL and the bytes after it, which the const char* conversion
    // alone would cut off. The literal is 25 bytes, so 24 drops the final newline, and the file
    // ends in ".csv".
    const std::string nul = file("nul.conf", std::string("lang = en\ncsv = log\0.csv\n", 24));
    const std::string value = file("value.conf", "# a monitor\nlang = en\ncsv = x.csv\ncsv-format = xlsx\n");
    const std::string flag = file("flag.conf", "csv = x.csv\ncsv-daily = yes\n");
    // "# ", 65536 x's and a newline come to 65539 bytes, just over 64 KiB. The file is refused as
    // a whole, with no line number.
    const std::string large = file("large.conf", "# " + std::string(64 * 1024, 'x') + "\n");
    const std::string ca = file("ca.conf", "mqtt = mqtt://broker\nmqtt-ca = /etc/zelk20/plant-ca.pem\n");
    // A named pipe as the CA path. Opening one for reading blocks until a writer appears, so the
    // case below expects it refused by its file type.
    const std::string fifo_ca = (folder / "ca.fifo").string();
    ::mkfifo(fifo_ca.c_str(), 0600);
    const std::string ca_fifo = file("ca-fifo.conf", "mqtt = mqtts://broker\n\nmqtt-ca = " + fifo_ca + "\n");
    const std::string comment = file("comment.conf", "lang = en\non-event = /usr/local/bin/zelk20-mail x # technik\n");
    // The folder itself serves as a settings path that is a directory.
    const std::string dir = folder.string();
    struct Case {
        std::string file;
        const char* language;
        std::string said;
    };
    // Each case holds a settings path, the --lang to use, and text expected within err. The German
    // rows show the message wording follows the command line's --lang.
    const Case cases[] = {
        {faulty, "en", faulty + " line 2: expected key = value"},
        {faulty, "de", faulty + " Zeile 2: erwartet Schlüssel = Wert"},
        // The byte-order mark is no part of the first key: line 1 is sound.
        {bom, "en", bom + " line 2: expected key = value"},
        {nul, "en", nul + " line 2: a control character in the value"},
        {value, "en", value + " line 4: --csv-format takes plain or excel-de"},
        {flag, "en", flag + " line 2: expected key = value"},
        // Refused for what the options ask together, named by the line of the option it concerns.
        {ca, "en", ca + " line 2: --mqtt-ca goes with mqtts://"},
        {comment, "en", comment + " line 2: a # at the start of a word in the value: a comment stands on a line of its own"},
        {comment, "de",
         comment + " Zeile 2: ein # am Anfang eines Worts im Wert: ein Kommentar steht auf einer eigenen Zeile"},
        // A FIFO as the CA file is no wait.
        {ca_fifo, "en", ca_fifo + " line 3: cannot read the CA file " + fifo_ca + ": not a regular file but a named pipe"},
        {large, "en", "cannot read the settings file " + large + ": larger than 64 KiB"},
        {"/nonexistent/monitor-COM1.conf", "en",
         "cannot read the settings file /nonexistent/monitor-COM1.conf: No such file or directory"},
        {dir, "en", "cannot read the settings file " + dir + ": Is a directory"},
        // Read at once for what it is, not to its end: it has none.
        {"/dev/zero", "en", "cannot read the settings file /dev/zero: not a regular file but a device"},
        {"/dev/zero", "de", "Einstellungsdatei /dev/zero lässt sich nicht lesen: keine gewöhnliche Datei, sondern ein Gerät"},
    };
    // Each case runs monitor with --settings and --lang and must exit with bad input. The failure
    // message shows err, so a wrong wording can be seen directly.
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        const std::vector<std::string_view> arguments = {"monitor", "--settings", c.file, "--lang", c.language};
        EXPECT_EQ(run(arguments, out, err), exit_bad_input) << c.file;
        // find rather than equality lets other text stand around the message in err.
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    }
    // Removes the files, the FIFO included.
    std::filesystem::remove_all(folder);
}

// A '#' begins a comment only at the start of a line. One that begins a
// word of a value is refused with its line rather than taken as a comment or
// as part of the value: either would change what the line asks for without a
// word. A '#' within a word (a file name) and one in quotes of on-event's
// command are the value's own.
TEST(SettingsFile, AHashAfterABlankInAValueIsRefusedAndOneWithinAWordIsTheValues) {
    struct Case {
        const char* line;
        bool refused;
        std::vector<std::string> arguments;  // of a line taken: a comment line has none
    };
    const Case cases[] = {
        {"# a comment line", false, {}},
        {"   # an indented comment line", false, {}},
        {"on-event = /usr/local/bin/zelk20-mail x # technik", true, {}},
        {"on-event = notify \"a b\" #c", true, {}},
        {"csv = /data/COM1.csv  # daily", true, {}},
        {"name = cab7 #7", true, {}},
        {"csv = #1.csv", true, {}},
        {"on-event = #/usr/local/bin/zelk20-mail", true, {}},
        {"csv = /data/log#1.csv", false, {"--csv", "/data/log#1.csv"}},
        {"on-event = notify x#y", false, {"--on-event", "notify x#y"}},
        {"on-event = notify '#'", false, {"--on-event", "notify '#'"}},
        {"on-event = notify 'cabinet #7' \"#8 #9\"", false, {"--on-event", "notify 'cabinet #7' \"#8 #9\""}},
    };
    for (const Case& c : cases) {
        // settings_file_arguments turns text into option arguments: "key = value" becomes "--key"
        // followed by the value. The appended "lang = de" shows a taken line does not swallow what
        // follows, and that a refused line leaves no arguments at all, not even those of sound
        // lines.
        const SettingsFileRead read = settings_file_arguments(std::string(c.line) + "\nlang = de\n");
        if (c.refused) {
            EXPECT_EQ(read.faulty_line, 1u) << c.line;
            EXPECT_TRUE(read.arguments.empty()) << c.line;
            continue;
        }
        // A taken line's own arguments come first, then those of the appended line. A comment line
        // adds none, and quotes in on-event's value are kept verbatim.
        std::vector<std::string> expected = c.arguments;
        expected.insert(expected.end(), {"--lang", "de"});
        // faulty_line 0 means no line was refused.
        EXPECT_EQ(read.faulty_line, 0u) << c.line;
        EXPECT_EQ(read.arguments, expected) << c.line;
    }
}

}  // namespace
}  // namespace zelk20::cli
