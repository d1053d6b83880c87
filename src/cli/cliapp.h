#pragma once

#include <memory>

class QCoreApplication;

// kalvero2-cli runs the commands over documents and the database itself, without Gui, Network
// or curl; the commands that print, render, send or fetch run in kalvero2-cli-helper, which the
// tool starts in its own place (exec, same arguments, same standard streams and exit status).
// Both binaries share main.cpp and the command table; each links its own version of these.

// The application object: a QCoreApplication in the tool; in the helper a GUI application on
// the offscreen platform for the commands that draw.
std::unique_ptr<QCoreApplication> CreateCliApplication(int& argc, char** argv);

// Called first thing in main, before any Qt object: in the tool, a command of the helper (its
// --help included) replaces this process with the helper, so nothing is loaded twice; throws
// KvError when the helper cannot be started. Returns when this binary runs the command itself.
void CliHandOver(int argc, char** argv);
