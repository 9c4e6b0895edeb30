/*
 * Runs whole download attempts against a local video service and then looks at the messages, the
 * questions and the temporary folder. The fixture plants an old video under the very name the
 * download would take, so a failed attempt shows at once if it touched that file. Table rows only
 * arrange a fault and return the text to drop; one shared test body performs the attempt and the
 * checks. Faults that need a process limit, a folder's rights or a second drop have tests of their
 * own, which take the fault away again before they inspect the disk.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <aclapi.h>
#else
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#endif
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "attemptsteps.h"
#include "httpclient.h"
#include "sharedstate.h"
#include "support/fakedataobject.h"
#include "support/windowattempt.h"
#include "windowmessages.h"

// Faults and hostile input through whole attempts: every row checks what the user is told
// and what is left on disk.

namespace {

class FaultTest : public WindowAttemptTest {
  protected:
    FaultTest() {
        // In milliseconds, against 60000 in production: a stalled transfer gives up after 0.7
        // seconds, so the rows that wait for it stay quick. Tests that stall on purpose have to be
        // done with their own steps within that time.
        attempt_.SetTransferReadTimeout(700);
        video_.id = "faultVideo1";
        // Four times the 1 MiB file-size limit of the full-disk test, so the limit is hit in the
        // middle of the transfer.
        video_.size = 4 * 1024 * 1024;
        service_.AddVideo(video_);
        std::filesystem::create_directory(dir_ + "My Videos");
        WriteFile(VideoPath(), "old video");
    }

    std::string VideoPath() const { return WindowAttemptTest::VideoPath(video_.id); }
    std::string Base() const { return service_.BaseUrl(); }

    // Nothing but the videos folder and the page file in the temporary folder; no ".down"
    // and no partial video; the window idle.
    void ExpectCleanAndIdle(const std::string& keptVideo = "old video") {
        // The iterator does not descend, so the videos folder needs the second loop.
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "My Videos" || name == "youtube.0") << "unexpected " << name;
        }
        // An empty folder passes this loop; a lost video is noticed by the comparison of contents
        // below.
        for (const auto& entry : std::filesystem::directory_iterator(dir_ + "My Videos")) {
            EXPECT_EQ(entry.path().filename().string(), video_.id + ".flv")
                << "unexpected " << entry.path();
        }
        // Compared whole, but told in sizes: a video's bytes printed would fill the log.
        const std::string kept = ReadFile(VideoPath());
        EXPECT_TRUE(kept == keptVideo)
            << "the video holds " << kept.size() << " bytes (" << kept.substr(0, 16)
            << "...), not the " << keptVideo.size() << " expected";
        ExpectIdle();
    }
};

// Declared ahead because the two types need each other: a row's function takes the fixture, and
// the fixture derives from an interface templated on the row.
class FaultTable;

// One row of the table. The name also becomes the end of the test's name, so it must be unique
// within its suite and hold only letters, digits and the like.
struct FaultCase {
    const char* name;
    // Arranges the fault and gives the dropped text.
    std::function<std::string(FaultTable&, VideoService&, VideoService::Video&)> arrange;
    // The complete list in order: a missing, additional or swapped message fails the row.
    std::vector<std::string> messages;
    // Found by googletest through the argument's type; without it a failing row would be printed
    // as raw bytes.
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

// The rows' lambdas are no members of the fixture and cannot reach its protected parts, so the
// addresses they need are offered publicly here.
class FaultTable : public FaultTest, public ::testing::WithParamInterface<FaultCase> {
  public:
    std::string BaseUrl() const { return Base(); }
    std::string Watch() const { return Base() + "/watch?v=" + video_.id; }
};

TEST_P(FaultTable, UserIsToldAndNothingIsLost) {
    // Runs inside the test body because the service's address is known only once the fixture
    // exists. The row gets the fixture's own video by reference and may change it.
    const std::string link = GetParam().arrange(*this, service_, video_);
    Attempt(link);
    EXPECT_EQ(log_.messages, GetParam().messages);
    // A successful attempt asks one question, as the size-limit test shows; a failed one must ask
    // none.
    EXPECT_TRUE(log_.questions.empty());
    ExpectCleanAndIdle();
}

std::string PageWithArgs(const VideoService::Video& v) {
    return VideoService::WatchPage(v);
}

// Faults of the connection or the server. Whatever the cause, the user gets the same single
// message.
INSTANTIATE_TEST_SUITE_P(
    Network, FaultTable,
    ::testing::Values(FaultCase{"PageConnectionRefused",
                                [](auto&, auto&, auto&) {
                                    return std::string("http://127.0.0.1:1/watch?v=x");
                                },
                                {DownloadError}},
                      FaultCase{"PageServerError",
                                [](auto& t, auto& s, auto&) {
                                    s.SetStatus("/broken", 500);
                                    return t.BaseUrl() + "/broken";
                                },
                                {DownloadError}},
                      FaultCase{"PageRedirectLoop",
                                [](auto& t, auto& s, auto&) {
                                    // The two pages point at each other, so the fetch ends only if
                                    // it limits or detects repeated redirects.
                                    s.SetRedirect("/loop1", "/loop2");
                                    s.SetRedirect("/loop2", "/loop1");
                                    return t.BaseUrl() + "/loop1";
                                },
                                {DownloadError}},
                      FaultCase{"PageRedirectToLocalFile",
                                [](auto& t, auto& s, auto&) {
                                    // The expected message is that of a failed download, not of a
                                    // bad page: the redirect to another scheme has to fail in the
                                    // fetch, before any content is scanned.
                                    s.SetRedirect("/sneaky", "file:///etc/passwd");
                                    return t.BaseUrl() + "/sneaky";
                                },
                                {DownloadError}},
                      FaultCase{"TransferServerError",
                                [](auto& t, auto& s, auto& v) {
                                    // The page stays good and only the delivery of the video
                                    // changes; the video is added again under the same id to put
                                    // the change before the service.
                                    v.delivery = VideoService::Delivery::ServerError;
                                    s.AddVideo(v);
                                    return t.Watch();
                                },
                                {DownloadError}},
                      FaultCase{"TransferLengthLongerThanBody",
                                [](auto& t, auto& s, auto& v) {
                                    // Part of the body has arrived when the connection ends, so
                                    // this row also checks that the partial file is removed.
                                    v.delivery = VideoService::Delivery::DropMidBody;
                                    s.AddVideo(v);
                                    return t.Watch();
                                },
                                {DownloadError}},
                      FaultCase{"TransferStallsPastTheReadTimeOut",
                                [](auto& t, auto& s, auto& v) {
                                    v.delivery = VideoService::Delivery::Stall;
                                    s.AddVideo(v);
                                    return t.Watch();
                                },
                                {DownloadError}},
                      FaultCase{"ProxyRefusesConnections",
                                [](auto& t, auto&, auto&) {
                                    // The watch address itself would work, so the failure can come
                                    // only from going through the proxy.
                                    PointSystemProxyAt("http://127.0.0.1:1");
                                    return t.Watch();
                                },
                                {DownloadError}}),
    [](const auto& info) { return std::string(info.param.name); });

// The messages tell how far an attempt got. Text that does not look like a link is warned about
// but still tried, hence two messages; a link with control bytes behind it draws no warning and
// only fails; a page that was fetched but cannot be used gives the bad-page message alone.
INSTANTIATE_TEST_SUITE_P(
    BadInput, FaultTable,
    ::testing::Values(
        FaultCase{"DroppedTextOfTenMegabytes",
                  [](auto&, auto&, auto&) { return std::string(10 * 1024 * 1024, 'a'); },
                  {NoUrl, DownloadError}},
        FaultCase{"DroppedTextWithControlBytes",
                  [](auto& t, auto&, auto&) { return t.Watch() + "\r\nX-Injected: 1"; },
                  {DownloadError}},
        FaultCase{"DroppedNonAsciiText",
                  [](auto&, auto&, auto&) { return std::string("vid\xe9o \xfc\xe4"); },
                  {NoUrl, DownloadError}},
        FaultCase{"BinaryPage",
                  [](auto& t, auto& s, auto&) {
                      std::string junk;
                      // 7919 is odd, so every run of 256 steps gives each byte value once, zero
                      // included: 0, 239, 222 and so on. The largest product is about 792 million
                      // and fits an int.
                      for (int i = 0; i < 100000; ++i)
                          junk += static_cast<char>((i * 7919) % 256);
                      s.SetPage("/binary", junk);
                      return t.BaseUrl() + "/binary";
                  },
                  {BadPage}},
        FaultCase{"StartMarkerWithoutEnd",
                  [](auto& t, auto& s, auto&) {
                      // The arguments open but the closing brace never comes.
                      s.SetPage("/cut", "<script>var swfArgs = {\"video_id\": \"abc\", \"l\": 1,");
                      return t.BaseUrl() + "/cut";
                  },
                  {BadPage}},
        FaultCase{"IdWithParentFolder",
                  [](auto& t, auto& s, auto& v) {
                      // A copy, not a reference: the fixture's video must keep its id, because the
                      // final check builds the expected file name from it. The other rows with
                      // altered arguments copy for the same reason.
                      auto evil = v;
                      // Below the videos folder this would climb two levels, to beside the
                      // temporary folder, where the directory checks do not look. The bad-page
                      // message is therefore what proves the refusal.
                      evil.id = "../../escape";
                      s.SetPage("/evil", PageWithArgs(evil));
                      return t.BaseUrl() + "/evil";
                  },
                  {BadPage}},
        // Line breaks are gone once the page is joined; a tab is not.
        FaultCase{"IdWithControlCharacter",
                  [](auto& t, auto& s, auto& v) {
                      auto evil = v;
                      evil.id = "a\tb";
                      s.SetPage("/tab", PageWithArgs(evil));
                      return t.BaseUrl() + "/tab";
                  },
                  {BadPage}},
        // Every page without an id would land on the same hidden ".flv".
        FaultCase{"EmptyId",
                  [](auto& t, auto& s, auto& v) {
                      auto blank = v;
                      blank.id = "";
                      s.SetPage("/blank", PageWithArgs(blank));
                      return t.BaseUrl() + "/blank";
                  },
                  {BadPage}},
        FaultCase{"IdNamingADevice",
                  [](auto& t, auto& s, auto& v) {
                      auto evil = v;
                      // A reserved device name on Windows, but the row runs on every platform, so
                      // the id has to be refused on all of them.
                      evil.id = "NUL";
                      s.SetPage("/device", PageWithArgs(evil));
                      return t.BaseUrl() + "/device";
                  },
                  {BadPage}},
        FaultCase{"ValueOfOneMegabyte",
                  [](auto& t, auto& s, auto& v) {
                      auto big = v;
                      big.t = std::string(1024 * 1024, 'T');
                      s.SetPage("/big", PageWithArgs(big));
                      return t.BaseUrl() + "/big";
                  },
                  {DownloadError}},
        FaultCase{"ValueWithBlanks",
                  [](auto& t, auto& s, auto& v) {
                      auto spaced = v;
                      // A tab makes an id a bad page, but not this value: the row expects the
                      // message of a failed download instead.
                      spaced.sk = "a b\tc";
                      s.SetPage("/spaced", PageWithArgs(spaced));
                      return t.BaseUrl() + "/spaced";
                  },
                  {DownloadError}}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest page the page fetch takes, its player arguments at its very end.
TEST_F(FaultTest, PageAtTheSizeLimitStillScans) {
    std::string page(static_cast<std::size_t>(PageSizeLimit), ' ');
    const std::string args = VideoService::WatchPage(video_);
    // Replacing as many characters as are put in keeps the page exactly at the limit: with a limit
    // of 100 and 30 characters of arguments, positions 70 to 99 are overwritten. The arguments
    // must be no longer than the limit, or the subtraction wraps and replace throws.
    page.replace(page.size() - args.size(), args.size(), args);
    service_.SetPage("/huge", page);
    Attempt(Base() + "/huge");
    EXPECT_TRUE(log_.messages.empty()) << "said: " << testing::PrintToString(log_.messages);
    EXPECT_EQ(log_.questions.size(), 1u);
    // The one attempt here that succeeds, so the old video must have given way to the new bytes.
    ExpectCleanAndIdle(VideoService::SyntheticBytes(video_.size));
}

TEST_F(FaultTest, DiskFullMidTransferKeepsTheOldVideo) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file-size limit per process to stand in for a full disk";
#else
    // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
    ScopedFileSizeLimit limit(1024 * 1024);
    // The steps are spelled out instead of calling Attempt, so that the limit can be lifted
    // between the end of the attempt and the checks.
    DroppedUrl = Base() + "/watch?v=" + video_.id;
    attempt_.Perform(WM_START_DOWNLOAD);
    const bool ended = WaitForTheEnd();
    // The limit holds for the whole process, including any file the test's own output goes to, so
    // it is lifted before an assertion can report.
    limit.Lift();
    ASSERT_TRUE(ended) << "the attempt did not end under a full disk";
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
    ExpectCleanAndIdle();
#endif
}

#ifdef _WIN32
// Windows' read-only folder: an entry of the folder's ACL refuses new files to everyone, for
// the life of the object.
class DenyNewFiles {
  public:
    explicit DenyNewFiles(std::string folder) : folder_(std::move(folder)) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                      &everyone_))
            throw std::runtime_error("no SID for everyone");
        EXPLICIT_ACCESSA deny{};
        // Only adding entries is denied; reading the folder stays possible.
        deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
        deny.grfAccessMode = DENY_ACCESS;
        // The entry stays on the folder itself and does not pass to the old video inside it.
        deny.grfInheritance = NO_INHERITANCE;
        deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        deny.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
        // With the SID form chosen above, this field carries a pointer to the SID although its
        // type is that of a string.
        deny.Trustee.ptstrName = static_cast<LPSTR>(everyone_);
        // Read, merge, write: the conditions run left to right and stop at the first failure. The
        // merge puts the new denial ahead of entries that allow, and so it wins over them.
        if (GetNamedSecurityInfoA(folder_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, &old_, nullptr,
                                  &descriptor_) != ERROR_SUCCESS ||
            SetEntriesInAclA(1, &deny, old_, &denying_) != ERROR_SUCCESS ||
            SetNamedSecurityInfoA(folder_.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, denying_, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot change the ACL of " + folder_);
    }
    ~DenyNewFiles() {
        // The old list has to be put back before anything is freed, since it lies within the
        // descriptor released below.
        SetNamedSecurityInfoA(folder_.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, old_, nullptr);
        LocalFree(denying_);
        LocalFree(descriptor_);
        FreeSid(everyone_);
    }
    // A copy would restore the list and free the same memory a second time.
    DenyNewFiles(const DenyNewFiles&) = delete;
    DenyNewFiles& operator=(const DenyNewFiles&) = delete;

    // Whether a new file is refused indeed.
    bool Enforced() const {
        const std::string probe = folder_ + "\\probe";
        // CREATE_NEW never opens an existing file, so the probe cannot damage one. Any failure to
        // create counts as a refusal.
        const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return true;
        // Opened without sharing, the probe cannot be deleted until its handle is closed; left
        // behind, it would fail the check for unexpected files.
        CloseHandle(file);
        DeleteFileA(probe.c_str());
        return false;
    }

  private:
    std::string folder_;
    PSID everyone_ = nullptr;
    PACL old_ = nullptr;  // inside descriptor_
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    PACL denying_ = nullptr;
};
#endif

TEST_F(FaultTest, ReadOnlyVideosFolderFailsCleanly) {
#ifdef _WIN32
    {
        // The inner block ends the denial before the checks; a skip leaves through the destructor
        // too, so the rights are restored either way.
        DenyNewFiles denied(dir_ + "My Videos");
        if (!denied.Enforced())
            GTEST_SKIP() << "this system does not enforce a folder's ACL (Wine does not)";
        Attempt(Base() + "/watch?v=" + video_.id);
    }
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
    ExpectCleanAndIdle();
#else
    if (geteuid() != 0)
        GTEST_SKIP() << "a read-only mount needs root; permission bits do not stop root";
    const std::string folder = dir_ + "My Videos";
    // Binding the folder onto itself makes it a mount of its own, so read-only applies to it and
    // not to the whole file system. It takes two calls because Linux does not apply the read-only
    // flag in the call that creates the bind.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "this machine does not allow mounts";
    Attempt(Base() + "/watch?v=" + video_.id);
    // Detaching works even while something still holds the mount busy; a folder that is still a
    // mount point could not be removed.
    umount2(folder.c_str(), MNT_DETACH);
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
    ExpectCleanAndIdle();
#endif
}

TEST_F(FaultTest, SecondDropDuringAnAttemptIsRefused) {
    // The stall keeps the first attempt running while the second drag is played through.
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    DroppedUrl = Base() + "/watch?v=" + video_.id;
    attempt_.Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(Downloading);
    FakeDataObject second(S_OK, S_OK, Base() + "/watch?v=other");
    // The effect goes in as the source's proposal and comes out as the answer. It is set back to
    // copy before each call, so that a refusal has to come from that call and not from the one
    // before.
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(dropTarget_.DragEnter(&second, 0, {}, &effect), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(dropTarget_.DragOver(0, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(dropTarget_.Drop(&second, 0, {}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // The refusal must come without asking the second object for its text.
    EXPECT_EQ(second.gets, 0);
    // The running attempt's link is shared state, which a refused drop must leave as it was.
    EXPECT_EQ(DroppedUrl, Base() + "/watch?v=" + video_.id);
    // Has to come before the stalled read times out after 0.7 seconds, or the attempt would end
    // with an error message instead of silently.
    attempt_.Button1Click();
    ASSERT_TRUE(WaitForTheEnd());
    EXPECT_TRUE(log_.messages.empty());
    ExpectCleanAndIdle();
}

// Stands outside the fixture, which shortens the transfer's timeout, and so sees the values a
// fresh attempt starts with.
TEST(ProductionTimeouts, PageTenSecondsTransferSixty) {
    DialogLog log;
    RecordingView view(log);
    TDownloadAttempt attempt(view);
    EXPECT_EQ(attempt.idhtp1->ReadTimeout, 10000);
    EXPECT_EQ(attempt.idhtp1->ConnectTimeout, 10000);
    EXPECT_EQ(attempt.TransferReadTimeout(), 60000);
    EXPECT_EQ(TGetPage::DefaultReadTimeout, 60000);
    // Long enough for a virus scanner to read a large video through before it is placed.
    EXPECT_EQ(attempt.PlacingPatience(), std::chrono::seconds(10));
}

}  // namespace
