#pragma once
// What tolv-render and tolv-play share.
#include <initializer_list>
#include <string>

// The settings file the player reads: tolv.ini in the working directory
// when there is one (one that cannot be read is reported, not passed
// over), else the one shipped in the run directory beside the program's.
std::string DefaultSettingsFile();

// True when text is a decimal number as the tools' usage writes one: digits,
// and with fraction a '.' among them ("5", "0.5", ".5", "5."); no sign,
// blank, exponent, hexadecimal or other base.
bool IsDecimalText(const std::string& text, bool fraction);

// A --seconds value: a positive decimal number (IsDecimalText) of at most a
// day of audio (the frame count stays far inside 64 bits); false for
// anything else.
bool ParseSecondsValue(const std::string& text, double& seconds);

// Splits the long option at argv[i] into name and value: "--name=value", or
// "--name value" for the names in valued (i then steps past the value). An
// empty value for any other name. False, with error set, when a valued
// name is the last argument.
bool SplitLongOption(int argc, char** argv, int& i, std::initializer_list<const char*> valued,
                     std::string& name, std::string& value, std::string& error);
