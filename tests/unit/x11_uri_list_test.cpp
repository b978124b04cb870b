// The paths of file URIs in a dropped text/uri-list: escapes, hosts, schemes, comments and line
// ends, and malformed URIs left out.
#include <gtest/gtest.h>

#include "platform/x11/x11_uri_list.h"

namespace {

using platform::x11::path_of_file_uri;
using platform::x11::paths_of_uri_list;

TEST(FileUri, GivesThePathOfAFileOfThisMachine) {
    const struct {
        const char* uri;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/ana/photo.png", "/home/ana/photo.png"},
        {"file://localhost/home/ana/photo.png", "/home/ana/photo.png"},
        {"FILE://LocalHost/x.bmp", "/x.bmp"},
        {"file:/home/ana/photo.png", "/home/ana/photo.png"},
        {"file:///home/ana/my%20photo%C5%82%C3%B3d%C5%BA.jpg", "/home/ana/my photo\xC5\x82\xC3\xB3" "d\xC5\xBA.jpg"},
        {"file:///tmp/100%25%2Fsure", "/tmp/100%/sure"},
        {"file:///tmp/%e2%82%ac", "/tmp/\xE2\x82\xAC"},
        {"file:///tmp/a.png?size=big#top", "/tmp/a.png"},
        {"file:///tmp/a%23b.png", "/tmp/a#b.png"},
        {"file://otherhost/home/ana/photo.png", std::nullopt},
        {"file://localhost.example/x.png", std::nullopt},
        {"file://localhost", std::nullopt},
        {"http://localhost/x.png", std::nullopt},
        {"smb://server/share/x.png", std::nullopt},
        {"file:relative/x.png", std::nullopt},
        {"file:///tmp/bad%2", std::nullopt},
        {"file:///tmp/bad%", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"file:///tmp/nul%00byte", std::nullopt},
        {"", std::nullopt},
        {"file:", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(path_of_file_uri(c.uri), c.path) << c.uri;
}

TEST(UriList, TakesEveryFileInOrderAndLeavesOutTheRest) {
    const std::string list =
        "# a comment\r\n"
        "file:///a/first.png\r\n"
        "\r\n"
        "http://example.org/not-a-file.png\r\n"
        "file://elsewhere/b.png\r\n"
        "file:///a/second%20one.bmp\n"            // LF alone, as some sources write
        "file:///a/third.jpg";                      // no line end after the last
    EXPECT_EQ(paths_of_uri_list(list),
              (platform::DroppedFiles{"/a/first.png", "/a/second one.bmp", "/a/third.jpg"}));
    EXPECT_TRUE(paths_of_uri_list("").empty());
    EXPECT_TRUE(paths_of_uri_list("\r\n# nothing\r\nhttp://x/y\r\n").empty());
}

}  // namespace
