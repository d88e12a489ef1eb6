# Each program's main window once on a real X display: the window's tests
# that show it, run by scripts/xvfb-window-test on an Xvfb display of their
# own with Qt's xcb platform, which fail when a test fails or no picture of
# the window is left in xvfb-shots/<window>/ of the build tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# velto_xvfb_test(<window> <test program target> <gtest filter>)
function(velto_xvfb_test window target filter)
  if(NOT TARGET ${target})
    return()
  endif()
  add_test(NAME xvfb.${window}
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/xvfb-window-test
                   ${CMAKE_BINARY_DIR}/xvfb-shots/${window} $<TARGET_FILE:${target}> ${filter})
  set_tests_properties(xvfb.${window} PROPERTIES
    LABELS xvfb
    TIMEOUT 360
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;VELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

velto_xvfb_test(server serveruiTests ServerWindow.EveryTextFitsAndReadsInBothStates)
velto_xvfb_test(reportserver reportserveruiTests ReportLauncherForm.EveryTextFitsAndReads)
velto_xvfb_test(emaildispatcher emaildispatcheruiTests EmailServerGUI.StartStopStartAndCloseOnlyWhenStopped)
velto_xvfb_test(importer importexportuiTests ImporterUI.StartAndStopEnableEachOtherAndClosingStops)
velto_xvfb_test(exporter importexportuiTests ExporterGUI.TheDebugSwitchShowsTheTestGroupAndSetsTheHeight)
velto_xvfb_test(controllerbackup controllerbackupuiTests ControllerBackupGUI.StartExecuteAndStop)
velto_xvfb_test(adminutility adminutilityuiTests
                AdminPages.*:AdminDialogs.*:SummaryForm.TheProgressWindowIsShownAndReadsWhileItBuilds)
