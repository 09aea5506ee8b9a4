# The log tool built for Windows, run under Wine: the summary of a golden
# folder's log or journal must be its summary.txt byte for byte (read with
# the program's defaults given as options, so that Wine's own regional
# settings do not count), and the help names what Windows' regional settings
# gave it.
#   cmake -DEMULATOR=wine64 -DRUN_UNDER_WINE=RunUnderWine.sh -DTOOL=tellaro-log.exe
#         -DLOG=.../Log.txt -DEXPECTED=.../summary.txt -P SummaryUnderWine.cmake
execute_process(COMMAND bash ${RUN_UNDER_WINE} ${EMULATOR} ${TOOL} summary --decimal . --date-format m/d/yy ${LOG}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tellaro-log ended with ${status}: ${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the summary differs from ${EXPECTED}:\n${out}")
endif()
execute_process(COMMAND bash ${RUN_UNDER_WINE} ${EMULATOR} ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT help MATCHES "On this machine now: the decimal separator \"[^\"]+\" and the date form")
  message(FATAL_ERROR "the help does not name the machine's region:\n${help}")
endif()
