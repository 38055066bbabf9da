// Embeds the compiled resource set (windres output, .res format) in a Linux binary.
// winlayer's resource functions read it through these two symbols.
asm(".section .rodata\n"
    ".balign 16\n"
    ".global winlayer_module_res\n"
    "winlayer_module_res:\n"
    ".incbin \"" SPLASH_RES_PATH
    "\"\n"
    ".global winlayer_module_res_end\n"
    "winlayer_module_res_end:\n"
    ".byte 0\n"
    ".previous\n");
