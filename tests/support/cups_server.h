// A printing server of the tests' own: cupsd with its own configuration, spool and log folder,
// listening on a free port of 127.0.0.1, started by the fixture and stopped with it. Its queues
// use the PDF printer driver's PPD and write what the filters produce (PostScript) to a file of
// the fixture's folder, so a test reads back exactly what a printer would have been sent.
// CUPS_SERVER and CUPS_SERVERROOT point the process's own printing calls at it while it lives.
//
// Threads: the test's main thread only.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

struct CupsQueue {
    std::string name;
    std::string page_size;  // the PPD's name for the paper ("A4", "Letter")
    // Replaces the paper's printable area in the PPD ("18 36 577 806", in points from the
    // lower-left corner); empty keeps the driver's own.
    std::string imageable_area;
};

struct CupsServer {
    std::string folder;
    std::string address;  // host:port
    pid_t pid = -1;
    std::string saved_server, saved_root;
    bool had_server = false, had_root = false;

    // Starts the server with these queues, the first the default. ready() says whether it runs.
    explicit CupsServer(const std::vector<CupsQueue>& queues);
    ~CupsServer();
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    bool ready() const { return pid > 0; }
    // The file a queue writes its jobs to.
    std::string output_of(const std::string& queue) const;
    // Waits until every job has left the queues (completed, stopped or cancelled).
    bool wait_until_idle(int timeout_ms) const;
    // The server's error log, for a failure message.
    std::string log() const;
};

// Whether the programs the server needs are installed (cupsd, lpadmin, the driver's PPD).
bool cups_server_available();

}  // namespace test_support
