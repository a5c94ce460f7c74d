# Warnings and, when asked for, sanitizers for one target.
function(kalven_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

if(KALVEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
