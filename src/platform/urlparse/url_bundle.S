/* The bundled URL Standard parser, embedded in the program image. */
    .section .rodata.mirevo_url_bundle,"a"
    .globl mirevo_url_bundle
mirevo_url_bundle:
    .incbin MIREVO_URL_BUNDLE
    .globl mirevo_url_bundle_end
mirevo_url_bundle_end:
    .byte 0
    .section .note.GNU-stack,"",@progbits
