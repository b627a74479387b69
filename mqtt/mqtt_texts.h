#pragma once

#include "texts/text_sets.h"

// What zelk20ctl monitor --mqtt says, German and English; "{}" marks where a value goes.
namespace zelk20::mqtt::texts {

// monitor --mqtt. The broker follows "MQTT: " in each; the system's reason goes in brackets.
inline constexpr Message mqtt_url{"--mqtt braucht mqtt://[Benutzer@]Host[:Port] oder mqtts://[Benutzer@]Host[:Port], nicht {}",
                                  "--mqtt needs mqtt://[user@]host[:port] or mqtts://[user@]host[:port], not {}"};
inline constexpr Message mqtt_name{"--name {} geht nicht als MQTT-Topic: kein +, #, / und keine Steuerzeichen",
                                   "--name {} cannot be an MQTT topic: no +, # or / and no control characters"};
inline constexpr Message mqtt_prefix{"--mqtt-discovery={} geht nicht als MQTT-Topic: kein +, # und keine Steuerzeichen",
                                     "--mqtt-discovery={} cannot be an MQTT topic: no + or # and no control characters"};
inline constexpr Message mqtt_name_not_utf8{"--name ist kein gültiges UTF-8 für MQTT", "--name is not valid UTF-8 for MQTT"};
inline constexpr Message mqtt_prefix_not_utf8{"--mqtt-discovery ist kein gültiges UTF-8 für MQTT",
                                              "--mqtt-discovery is not valid UTF-8 for MQTT"};
// MQTT's limit goes last.
inline constexpr Message mqtt_name_too_long{"mit diesem --name hätten die Topics bis zu {} Bytes; MQTT nimmt höchstens {}",
                                            "with this --name the topics would have up to {} bytes; MQTT takes at most {}"};
inline constexpr Message mqtt_discovery_too_long{
    "mit diesem --name und --mqtt-discovery hätten die Discovery-Topics bis zu {} Bytes; MQTT nimmt höchstens {}",
    "with this --name and --mqtt-discovery the discovery topics would have up to {} bytes; MQTT takes at most {}"};
inline constexpr Message mqtt_user_not_utf8{"der Benutzername in --mqtt ist kein gültiges UTF-8 für MQTT",
                                            "the user name in --mqtt is not valid UTF-8 for MQTT"};
inline constexpr Message mqtt_user_control{"der Benutzername in --mqtt enthält ein Steuerzeichen",
                                           "the user name in --mqtt contains a control character"};
inline constexpr Message mqtt_user_too_long{"der Benutzername in --mqtt hat {} Bytes; MQTT nimmt höchstens {}",
                                            "the user name in --mqtt has {} bytes; MQTT takes at most {}"};
inline constexpr Message mqtt_password_too_long{"das Passwort in ZELK20_MQTT_PASSWORD hat {} Bytes; MQTT nimmt höchstens {}",
                                                "the password in ZELK20_MQTT_PASSWORD has {} bytes; MQTT takes at most {}"};
// --mqtt-password-file: the file, then the system's reason or one of the three below.
inline constexpr Message mqtt_password_file_unreadable{"Passwortdatei {} lässt sich nicht lesen: {}",
                                                       "cannot read the password file {}: {}"};
inline constexpr Message mqtt_password_file_too_large{"größer als {} Bytes; eine Passwortdatei hat eine Zeile",
                                                      "larger than {} bytes; a password file holds one line"};
inline constexpr Message mqtt_password_line_too_long{"ihre erste Zeile hat {} Bytes; MQTT nimmt höchstens {}",
                                                     "its first line has {} bytes; MQTT takes at most {}"};
inline constexpr Message mqtt_password_nul{"ihre erste Zeile enthält ein NUL-Byte", "its first line holds a NUL byte"};
inline constexpr Message mqtt_password_twice{
    "das Passwort kommt aus ZELK20_MQTT_PASSWORD oder aus --mqtt-password-file, nicht aus beiden",
    "the password comes from ZELK20_MQTT_PASSWORD or from --mqtt-password-file, not both"};
// A CA asks for TLS, which mqtt:// would not give.
inline constexpr Message mqtt_ca_needs_tls{"--mqtt-ca gehört zu mqtts://; mqtt:// verbindet ohne TLS",
                                           "--mqtt-ca goes with mqtts://; mqtt:// connects without TLS"};
inline constexpr Message mqtt_ca_unreadable{"CA-Datei {} lässt sich nicht lesen: {}", "cannot read the CA file {}: {}"};
inline constexpr Message mqtt_options{"--name, --mqtt-discovery und --mqtt-ca gehören zu --mqtt",
                                      "--name, --mqtt-discovery and --mqtt-ca go with --mqtt"};
inline constexpr Message mqtt_goes_with_monitor{"--mqtt gehört zu monitor", "--mqtt goes with monitor"};
inline constexpr Message mqtt_password_file_goes_with_monitor{"--mqtt-password-file gehört zu monitor",
                                                              "--mqtt-password-file goes with monitor"};
inline constexpr Message mqtt_not_here{"--mqtt gibt es unter Windows noch nicht", "--mqtt is not available on Windows yet"};
inline constexpr Message mqtt_connected{"MQTT: verbunden mit {}", "MQTT: connected to {}"};
inline constexpr Message mqtt_unreachable{"MQTT: {} nicht erreichbar ({}); neuer Versuch nach 1 bis 30 s",
                                          "MQTT: cannot reach {} ({}); trying again after 1 to 30 s"};
inline constexpr Message mqtt_lost{"MQTT: Verbindung zu {} verloren ({}); neuer Versuch nach 1 bis 30 s",
                                   "MQTT: lost the connection to {} ({}); trying again after 1 to 30 s"};
inline constexpr Message mqtt_login_refused{"MQTT: {} lehnt die Anmeldung ab ({}); neuer Versuch nach 1 bis 30 s",
                                            "MQTT: {} refused the login ({}); trying again after 1 to 30 s"};
inline constexpr Message mqtt_tls_failed{"MQTT: TLS mit {} fehlgeschlagen ({}); neuer Versuch nach 1 bis 30 s",
                                         "MQTT: TLS with {} failed ({}); trying again after 1 to 30 s"};
// libmosquitto refused to set up the connection (its words in brackets); no login other than the one asked for is tried.
inline constexpr Message mqtt_not_set_up{"MQTT: Verbindung zu {} lässt sich nicht einrichten ({}); neuer Versuch nach 1 bis 30 s",
                                         "MQTT: cannot set up the connection to {} ({}); trying again after 1 to 30 s"};
// Told once for each reason; the summary counts them.
inline constexpr Message mqtt_publish_refused{
    "MQTT: Nachricht an {} lässt sich nicht veröffentlichen ({}); solche Nachrichten werden ausgelassen und gezählt",
    "MQTT: cannot publish a message to {} ({}); such messages are left out and counted"};
inline constexpr Message mqtt_not_published{"MQTT: {} Nachrichten ließen sich nicht veröffentlichen ({})",
                                            "MQTT: {} messages could not be published ({})"};
// Reasons where libmosquitto's own words say nothing ("Unknown error").
inline constexpr Message mqtt_keep_alive_silent{"keine Antwort vom Broker innerhalb der Keep-Alive-Zeit ({} s)",
                                                "no answer from the broker within the keep-alive ({} s)"};
inline constexpr Message mqtt_no_answer{"keine Antwort innerhalb von {} s", "no answer within {} s"};
inline constexpr Message mqtt_malformed_packet{"der Broker sandte ein fehlerhaftes Paket", "the broker sent a malformed packet"};
inline constexpr Message mqtt_library_error{"Fehler {} von libmosquitto", "libmosquitto error {}"};
inline constexpr Message mqtt_summary{"MQTT: {} Ereignisse verworfen, weil der Broker zu lange fehlte",
                                      "MQTT: {} events dropped while the broker was away too long"};
// Home Assistant's names of the values; the channel (In1, In2, Out) goes first.
inline constexpr Message entity_voltage{"{} Spannung", "{} voltage"};
inline constexpr Message entity_current{"{} Strom", "{} current"};
inline constexpr Message entity_min_voltage{"{} min. Spannung", "{} lowest voltage"};
inline constexpr Message entity_max_current{"{} max. Strom", "{} highest current"};
inline constexpr Message entity_voltage_threshold{"{} Grenzwert U", "{} voltage threshold"};
inline constexpr Message entity_current_threshold{"{} Grenzwert I", "{} current threshold"};

}  // namespace zelk20::mqtt::texts
