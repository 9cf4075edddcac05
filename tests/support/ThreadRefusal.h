#pragma once
// Tests that start no thread stay out of the ThreadSanitizer stage (their
// CTest label "starts-no-thread"). So that the label stays true, such a test
// runs with thread creation refused: RefuseThreadsFromNowOn makes every later
// clone of a thread in this process (and in the programs it starts) fail, so
// a labelled test that starts one fails in the normal test run. Starting
// processes stays allowed. Called by the test main, before any test, when
// HM_TEST_STARTS_NO_THREAD is set; true when the refusal is in place.
namespace hmtest {

bool RefuseThreadsFromNowOn();

}  // namespace hmtest
