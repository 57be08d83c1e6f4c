# libsndfile, the renderer's reader and writer of WAV, AIFF and FLAC files, as the target
# norvik_sndfile.
#
# Native: Debian's libsndfile1-dev through pkg-config.
# Windows: Debian ships no mingw-w64 build, so the Windows renderer links libsndfile, libFLAC
# and libogg statically, compiled from Debian's source packages of the very versions the
# native build links (Debian 12: libsndfile 1.2.0-1+deb12u1, flac 1.4.2+ds-2, libogg 1.3.5-3),
# unpacked by dpkg-source with Debian's patches (for libsndfile its security fixes;
# DebianSource.cmake says where the files come from). Nothing of them is committed.
#
# Only what the renderer needs is built: libogg's two sources, libFLAC without its C++ half
# and tools, and libsndfile without its programs, tests and the codecs of external libraries
# other than FLAC (no Vorbis, Opus or MPEG: the renderer reads only WAV, AIFF and FLAC, and
# Linux refuses the other containers libsndfile knows as well). libsndfile's Ogg reader
# stays, so an Ogg FLAC file is refused as on Linux, as an unsupported file type; Ogg Vorbis
# and Opus files are refused as "unimplemented" formats. The configuration headers are written here for the
# one target, x86-64 mingw-w64, with the values the libraries' own checks find for it; the
# sources are compiled as they are, with the flags their own builds add, never ours.
#
# The libraries' licences are laid next to render.exe in licenses/: libsndfile's LGPL 2.1
# (libsndfile.txt, with Debian's record of every file's copyright holders and licence in
# libsndfile-copyright.txt and the Apache 2.0 licence of its ALAC codec in
# libsndfile-alac.txt), libFLAC's BSD licence (libflac.txt) and libogg's (libogg.txt).

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  add_library(norvik_sndfile INTERFACE)
  target_link_libraries(norvik_sndfile INTERFACE PkgConfig::SNDFILE)
  return()
endif()

include(DebianSource)

norvik_debian_source_package(ogg_root NAME libogg VERSION 1.3.5-3 POOL main/libo/libogg
  DSC dd0bac7c6961f95290250f82940aba93582edc3924372afc8fd310af5db995a0
  FILES libogg_1.3.5.orig.tar.xz c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705
        libogg_1.3.5-3.debian.tar.xz 980cc7c95d72d2a9c56cf9d602b8296c6551528890f28fee6769b801ea0e54f3)
norvik_debian_source_package(flac_root NAME flac VERSION 1.4.2+ds-2 POOL main/f/flac
  DSC 2f855e77c68e3e9818b47553bb4f33918fb558fe9cf58b30a089a99f811d3beb
  FILES flac_1.4.2+ds.orig.tar.xz 47274ac8fcb1f0e6caa91d29f943925d7a40c0a3f6357c3275773bdb1ee46638
        flac_1.4.2+ds-2.debian.tar.xz 8e3132e8e4a6e459c5a360c8a7e85c2aa6e2a0612687ef124ff65bcae82e90d8)
norvik_debian_source_package(sndfile_root NAME libsndfile VERSION 1.2.0-1+deb12u1 POOL main/libs/libsndfile
  DSC 74686b038b925f4b238d0a37e36671e5b924fe1678083037494923140403fa8e
  FILES libsndfile_1.2.0.orig.tar.gz 62dc4e2bcd45f6f0e89cbc3522cc90eb174dca0eef0a0d19ead289833b390cd7
        libsndfile_1.2.0-1+deb12u1.debian.tar.xz 77b8c1c5fc6d110f08535ccb76f65c284a441e544a0698e3dee65c5bda882eee)

set(config_root ${CMAKE_BINARY_DIR}/_deps/config)

# libogg: mingw-w64's integer types come from ogg/os_types.h itself.
add_library(norvik_ogg STATIC ${ogg_root}/src/bitwise.c ${ogg_root}/src/framing.c)
target_include_directories(norvik_ogg SYSTEM PUBLIC ${ogg_root}/include)

# libFLAC, as its CMake build makes it for x86-64 (with the run-time choice of its SSE and
# AVX2 kernels) and with Ogg FLAC, as Debian builds it.
function(norvik_flac_config)
  set(CPU_IS_BIG_ENDIAN 0)
  set(ENABLE_64_BIT_WORDS 0)
  set(FLAC__ALIGN_MALLOC_DATA 1)
  set(OGG_FOUND 1)
  set(FLAC__HAS_X86INTRIN 1)
  set(FLAC__HAS_NEONINTRIN 0)
  set(FLAC__HAS_A64NEONINTRIN 0)
  set(WITH_AVX 1)
  set(HAVE_BSWAP16 1)
  set(HAVE_BSWAP32 1)
  set(HAVE_CPUID_H 1)
  set(HAVE_FSEEKO 1)
  set(HAVE_INTTYPES_H 1)
  set(HAVE_STDINT_H 1)
  set(HAVE_LROUND 1)
  set(HAVE_SYS_PARAM_H 1)
  set(PROJECT_VERSION 1.4.2)
  configure_file(${flac_root}/config.cmake.h.in ${config_root}/flac/config.h)
endfunction()
norvik_flac_config()
set(flac_sources bitmath.c bitreader.c bitwriter.c cpu.c crc.c fixed.c fixed_intrin_sse2.c fixed_intrin_ssse3.c
    float.c format.c lpc.c lpc_intrin_sse2.c lpc_intrin_sse41.c lpc_intrin_avx2.c lpc_intrin_fma.c md5.c memory.c
    metadata_iterators.c metadata_object.c stream_decoder.c stream_encoder.c stream_encoder_intrin_sse2.c
    stream_encoder_intrin_ssse3.c stream_encoder_intrin_avx2.c stream_encoder_framing.c window.c
    ogg_decoder_aspect.c ogg_encoder_aspect.c ogg_helper.c ogg_mapping.c)
list(TRANSFORM flac_sources PREPEND ${flac_root}/src/libFLAC/)
add_library(norvik_flac STATIC ${flac_sources} ${flac_root}/src/share/win_utf8_io/win_utf8_io.c)
target_include_directories(norvik_flac SYSTEM PUBLIC ${flac_root}/include)
target_include_directories(norvik_flac SYSTEM PRIVATE ${config_root}/flac ${flac_root}/src/libFLAC/include)
target_compile_definitions(norvik_flac PUBLIC FLAC__NO_DLL PRIVATE HAVE_CONFIG_H)
target_compile_options(norvik_flac PRIVATE -fassociative-math -fno-signed-zeros -fno-trapping-math -freciprocal-math)
target_link_libraries(norvik_flac PUBLIC norvik_ogg)

# libsndfile. Its FLAC codec and Ogg reader are the sources that see the external
# libraries' switch on (an object library of their own); its Vorbis and Opus codecs keep it
# off and refuse their streams.
function(norvik_sndfile_config xiph folder)
  set(COMPILER_IS_GCC 1)
  # What the library's own build assumes when cross-compiling, and what x86 does: float to
  # integer conversions do not clip.
  set(CPU_CLIPS_NEGATIVE 0)
  set(CPU_CLIPS_POSITIVE 0)
  set(CPU_IS_BIG_ENDIAN 0)
  set(CPU_IS_LITTLE_ENDIAN 1)
  set(WORDS_BIGENDIAN 0)
  set(HAVE_EXTERNAL_XIPH_LIBS ${xiph})
  set(HAVE_MPEG 0)
  set(HAVE_DIRECT_H 1)
  set(HAVE_IO_H 1)
  foreach(have INTTYPES_H STDINT_H SYS_TIME_H SYS_TYPES_H UNISTD_H IMMINTRIN_H STDBOOL_H FSTAT FSTAT64 GETTIMEOFDAY
               LSEEK OPEN READ WRITE LRINT LRINTF DECL_S_IRGRP SSIZE_T)
    set(HAVE_${have} 1)
  endforeach()
  set(HAVE_GMTIME 1)
  set(HAVE_LOCALTIME 1)
  set(OS_IS_WIN32 1)
  set(USE_WINDOWS_API 1)
  set(SIZEOF_INT64_T_CODE "#define SIZEOF_INT64_T 8")
  set(SIZEOF_LONG_CODE "#define SIZEOF_LONG 4")
  set(SIZEOF_LONG_LONG_CODE "#define SIZEOF_LONG_LONG 8")
  set(SIZEOF_SSIZE_T_CODE "#define SIZEOF_SSIZE_T 8")
  set(SIZEOF_WCHAR_T_CODE "#define SIZEOF_WCHAR_T 2")
  set(INLINE_CODE "/* #undef inline */")
  # The name and version go into the software strings of files it writes, as Debian's build
  # has them; the contact addresses are used nowhere.
  set(PACKAGE_NAME libsndfile)
  set(PACKAGE_BUGREPORT "")
  set(PACKAGE_URL "")
  set(CPACK_PACKAGE_VERSION_FULL 1.2.0)
  set(PROJECT_VERSION 1.2.0)
  configure_file(${sndfile_root}/src/config.h.cmake ${config_root}/${folder}/config.h)
endfunction()
norvik_sndfile_config(0 sndfile)
norvik_sndfile_config(1 sndfile_xiph)

set(sndfile_sources common.c file_io.c command.c pcm.c ulaw.c alaw.c float32.c double64.c ima_adpcm.c ms_adpcm.c
    gsm610.c dwvw.c vox_adpcm.c interleave.c strings.c dither.c cart.c broadcast.c audio_detect.c ima_oki_adpcm.c
    alac.c chunk.c chanmap.c id3.c windows.c sndfile.c aiff.c au.c avr.c caf.c dwd.c g72x.c htk.c ircam.c macos.c
    mat4.c mat5.c nist.c paf.c pvf.c raw.c rx2.c sd2.c sds.c svx.c txw.c voc.c wve.c w64.c wavlike.c wav.c xi.c
    mpc2k.c rf64.c ogg_vorbis.c ogg_speex.c ogg_pcm.c ogg_opus.c nms_adpcm.c mpeg.c mpeg_decode.c
    mpeg_l3_encode.c
    GSM610/add.c GSM610/code.c GSM610/decode.c GSM610/gsm_create.c GSM610/gsm_decode.c GSM610/gsm_destroy.c
    GSM610/gsm_encode.c GSM610/gsm_option.c GSM610/long_term.c GSM610/lpc.c GSM610/preprocess.c GSM610/rpe.c
    GSM610/short_term.c GSM610/table.c
    G72x/g721.c G72x/g723_16.c G72x/g723_24.c G72x/g723_40.c G72x/g72x.c
    ALAC/ALACBitUtilities.c ALAC/ag_dec.c ALAC/ag_enc.c ALAC/dp_dec.c ALAC/dp_enc.c ALAC/matrix_dec.c
    ALAC/matrix_enc.c ALAC/alac_decoder.c ALAC/alac_encoder.c)
list(TRANSFORM sndfile_sources PREPEND ${sndfile_root}/src/)
set(sndfile_xiph_sources flac.c ogg.c ogg_vcomment.c)
list(TRANSFORM sndfile_xiph_sources PREPEND ${sndfile_root}/src/)

# The library's own build defines this for mingw-w64: C99 printf formats.
set(sndfile_definitions __USE_MINGW_ANSI_STDIO=1)
add_library(norvik_sndfile_xiph OBJECT ${sndfile_xiph_sources})
target_include_directories(norvik_sndfile_xiph SYSTEM PRIVATE ${config_root}/sndfile_xiph ${sndfile_root}/src
                                                              ${sndfile_root}/include)
target_compile_definitions(norvik_sndfile_xiph PRIVATE ${sndfile_definitions})
target_link_libraries(norvik_sndfile_xiph PRIVATE norvik_flac)

add_library(norvik_sndfile STATIC ${sndfile_sources} $<TARGET_OBJECTS:norvik_sndfile_xiph>)
target_include_directories(norvik_sndfile SYSTEM PUBLIC ${sndfile_root}/include)
target_include_directories(norvik_sndfile SYSTEM PRIVATE ${config_root}/sndfile ${sndfile_root}/src)
target_compile_definitions(norvik_sndfile PRIVATE ${sndfile_definitions})
target_link_libraries(norvik_sndfile PUBLIC norvik_flac)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/licenses)
foreach(licence "${sndfile_root}/COPYING:libsndfile.txt" "${sndfile_root}/debian/copyright:libsndfile-copyright.txt"
                "${sndfile_root}/src/ALAC/LICENSE:libsndfile-alac.txt" "${flac_root}/COPYING.Xiph:libflac.txt"
                "${ogg_root}/COPYING:libogg.txt")
  string(REGEX MATCH "^(.*):([^:]+)$" ignored "${licence}")
  file(COPY_FILE ${CMAKE_MATCH_1} ${CMAKE_BINARY_DIR}/licenses/${CMAKE_MATCH_2} ONLY_IF_DIFFERENT)
endforeach()
