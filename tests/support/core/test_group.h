#pragma once

// Several test sources compiled as one, into one executable (a test group: see
// tests/CMakeLists.txt). Included first by the group's generated source. Each source's
// QTEST_*MAIN then defines a function named after its test, NIVRA_GROUPED_TEST, instead of main;
// the group's main runs the test its first argument names, with the arguments after it.
#include <QTest>

namespace nivra::test::group {

using Main = int (*)(int argc, char *argv[]);

// Adds a test to the executable's list (at start-up, from a static object).
class Member
{
public:
    Member(const char *name, Main main);
};

// Runs the test named by argv[1] with argv[0] and the arguments after the name; lists the
// group's tests and fails when the name is missing or unknown.
int run(int argc, char *argv[]);

} // namespace nivra::test::group

#define NIVRA_GROUP_JOIN2(a, b) a##b
#define NIVRA_GROUP_JOIN(a, b) NIVRA_GROUP_JOIN2(a, b)
#define NIVRA_GROUP_TEXT2(a) #a
#define NIVRA_GROUP_TEXT(a) NIVRA_GROUP_TEXT2(a)

// QTest's own wrapper, with a function of the test's name for main.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                            \
    static int NIVRA_GROUP_JOIN(nivra_group_main_, NIVRA_GROUPED_TEST)(int argc, char *argv[])         \
    {                                                                                                  \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                             \
        __VA_ARGS__                                                                                    \
        TestObject tc;                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                          \
    }                                                                                                  \
    static const nivra::test::group::Member NIVRA_GROUP_JOIN(nivra_group_member_, NIVRA_GROUPED_TEST)( \
        NIVRA_GROUP_TEXT(NIVRA_GROUPED_TEST), &NIVRA_GROUP_JOIN(nivra_group_main_, NIVRA_GROUPED_TEST));
