/*
 * Checks how ResolveReference joins a reference to a base address, and which HTTP statuses
 * IsRedirectStatus accepts. The two tables feed one parameterized test that uses a single fixed
 * base, so a new reference needs only a new row. Bases without a path and the status codes have
 * plain tests of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "addressresolve.h"

namespace {

struct ReferenceCase {
    std::string reference;
    std::string resolved;
    // GoogleTest finds this by argument-dependent lookup; the quotes keep the empty reference
    // visible in a failure report.
    friend void PrintTo(const ReferenceCase& c, std::ostream* os) {
        *os << '"' << c.reference << '"';
    }
};

class ResolveReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

// The examples of RFC 3986, section 5.4, read against its base.
TEST_P(ResolveReferenceTest, ReadsTheReferenceAgainstTheBase) {
    // The last segment "d;p" and the query give way to a relative path: "../g" starts from /b/c/,
    // drops c and gives /b/g.
    EXPECT_EQ(ResolveReference("http://a/b/c/d;p?q", GetParam().reference), GetParam().resolved);
}

// "?y" replaces just the query and keeps "d;p", while the empty reference keeps the query as well.
INSTANTIATE_TEST_SUITE_P(
    Normal, ResolveReferenceTest,
    ::testing::Values(
        ReferenceCase{"g:h", "g:h"}, ReferenceCase{"g", "http://a/b/c/g"},
        ReferenceCase{"./g", "http://a/b/c/g"}, ReferenceCase{"g/", "http://a/b/c/g/"},
        ReferenceCase{"/g", "http://a/g"}, ReferenceCase{"//g", "http://g"},
        ReferenceCase{"?y", "http://a/b/c/d;p?y"}, ReferenceCase{"g?y", "http://a/b/c/g?y"},
        ReferenceCase{"#s", "http://a/b/c/d;p?q#s"}, ReferenceCase{"g#s", "http://a/b/c/g#s"},
        ReferenceCase{"g?y#s", "http://a/b/c/g?y#s"}, ReferenceCase{";x", "http://a/b/c/;x"},
        ReferenceCase{"g;x", "http://a/b/c/g;x"}, ReferenceCase{"g;x?y#s", "http://a/b/c/g;x?y#s"},
        ReferenceCase{"", "http://a/b/c/d;p?q"}, ReferenceCase{".", "http://a/b/c/"},
        ReferenceCase{"./", "http://a/b/c/"}, ReferenceCase{"..", "http://a/b/"},
        ReferenceCase{"../", "http://a/b/"}, ReferenceCase{"../g", "http://a/b/g"},
        ReferenceCase{"../..", "http://a/"}, ReferenceCase{"../../", "http://a/"},
        ReferenceCase{"../../g", "http://a/g"}));

// Surplus ".." segments stop at the root: /b/c/ has two levels, so the third ".." removes nothing.
// Dots count only as whole path segments, never inside "g..", a query or a fragment.
INSTANTIATE_TEST_SUITE_P(
    Abnormal, ResolveReferenceTest,
    ::testing::Values(
        ReferenceCase{"../../../g", "http://a/g"}, ReferenceCase{"../../../../g", "http://a/g"},
        ReferenceCase{"/./g", "http://a/g"}, ReferenceCase{"/../g", "http://a/g"},
        ReferenceCase{"g.", "http://a/b/c/g."}, ReferenceCase{".g", "http://a/b/c/.g"},
        ReferenceCase{"g..", "http://a/b/c/g.."}, ReferenceCase{"..g", "http://a/b/c/..g"},
        ReferenceCase{"./../g", "http://a/b/g"}, ReferenceCase{"./g/.", "http://a/b/c/g/"},
        ReferenceCase{"g/./h", "http://a/b/c/g/h"}, ReferenceCase{"g/../h", "http://a/b/c/h"},
        ReferenceCase{"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        ReferenceCase{"g;x=1/../y", "http://a/b/c/y"},
        ReferenceCase{"g?y/./x", "http://a/b/c/g?y/./x"},
        ReferenceCase{"g?y/../x", "http://a/b/c/g?y/../x"},
        ReferenceCase{"g#s/./x", "http://a/b/c/g#s/./x"},
        ReferenceCase{"g#s/../x", "http://a/b/c/g#s/../x"}, ReferenceCase{"http:g", "http:g"}));

// A base with a host and no path: a relative path goes under its root.
TEST(ResolveReference, UnderAHostWithoutAPath) {
    // Without the inserted slash the host would become "hx".
    EXPECT_EQ(ResolveReference("http://h", "x"), "http://h/x");
    EXPECT_EQ(ResolveReference("http://h:8080?q", "?r"), "http://h:8080?r");
}

TEST(IsRedirectStatus, FollowsOnlyTheRedirectsThatNameAnAddress) {
    for (const long status : {301L, 302L, 303L, 307L, 308L})
        EXPECT_TRUE(IsRedirectStatus(status)) << status;
    // Being in the 3xx range is not enough: 304, for one, reports an unchanged resource.
    for (const long status : {200L, 300L, 304L, 305L, 306L, 400L})
        EXPECT_FALSE(IsRedirectStatus(status)) << status;
}

}  // namespace
