# Installation of the Windows edition and its installer (CPack, NSIS).
foreach(program Setcard Timecast SignBeacon kt5200)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
