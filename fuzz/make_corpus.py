#!/usr/bin/env python3
"""Makes the seed corpus of the fuzz targets, fuzz/corpus/<target>/, from the real files the
project has: the Windows programs the native build makes (signed, unsigned, with a block), the
disk image's property lists, the example resources, a resource package written by the built
utility, and the icon files of the tests. Random bytes rarely make a signed program or a block that
inflates; these seeds let the targets start from inputs that reach the deep paths.

    fuzz/make_corpus.py [BUILD]     (BUILD: a native build folder, default build/native)

The output depends only on those files; a folder is replaced whole. The throw-away signing
certificate is made afresh by each build, so the signed seeds differ from one build to the next.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def read(*parts):
    with open(os.path.join(*parts), "rb") as f:
        return f.read()


def raw_map(entries):
    """The raw form of a resource map: per entry, name length, name, value length, value."""
    out = b""
    for name, value in sorted(entries.items()):
        out += struct.pack("<I", len(name)) + name + struct.pack("<I", len(value)) + value
    return out


def block_payload(program):
    """The compressed payload of the block at the end of an unsigned program."""
    assert program.endswith(b"OEM")
    (length,) = struct.unpack("<I", program[-7:-3])
    return program[-7 - length:-7]


def plists():
    """The Info.plist and version.plist of the disk image fixture."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "fixtures"))
    import make_dmg
    return make_dmg.INFO_PLIST.encode(), make_dmg.VERSION_PLIST.encode()


def resource_package(build):
    """resource.oem as the built utility packs the example resources."""
    with tempfile.TemporaryDirectory() as work:
        utility = os.path.join(work, "zentu-rebrand")
        shutil.copy2(os.path.join(build, "zentu-rebrand"), utility)
        out = os.path.join(work, "out")
        os.mkdir(out)
        env = dict(os.environ, TEMP=work)
        subprocess.run([utility, "-packresource", os.path.join(ROOT, "examples", "resources"),
                        "-outdir", out], check=True, cwd=work, env=env, stdout=subprocess.DEVNULL)
        return read(out, "resource.oem")


def small_oem_document(full):
    """The example document cut down to its head, one group and the service name."""
    text = full.decode()
    head = text[:text.index("<oem>") + len("<oem>")]
    group = re.search(r"\n    <Sms>.*?</Sms>", text, re.S).group(0)
    service = re.search(r"\n    <!--[^\n]*-->\n    <ApplicationServiceName>[^\n]*", text).group(0)
    return (head + group + service + "\n  </oem>\n</vendormark>\n").encode()


def icon_input(ico, program):
    """An input of the icon target that names its own icon file: 0, its length, it, the program."""
    return b"\x00" + struct.pack("<I", len(ico)) + ico + program


def png_icon(png):
    """An icon file holding one PNG image (32x32, 32 bits a pixel, as the example logo is)."""
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(png),
                                                      22) + png


def version_resources(program):
    """The version information resources of a program, found by their root key, in file order."""
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    found = []
    at = program.find(key)
    while at >= 6:
        (length,) = struct.unpack("<H", program[at - 6:at - 4])
        found.append(program[at - 6:at - 6 + length])
        at = program.find(key, at + 1)
    return found


def small_tar(form):
    """A small archive by GNU tar in one of its formats: a long name, links, a sparse file."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "x" * 60, "y" * 50)
        os.makedirs(folder)
        with open(os.path.join(folder, "zentu.app"), "wb") as f:
            f.write(b"\x7fELF program")
        os.symlink("zentu.app", os.path.join(folder, "link"))
        os.link(os.path.join(folder, "zentu.app"), os.path.join(work, "hard"))
        with open(os.path.join(work, "sparse"), "wb") as f:
            f.seek(1 << 16)
            f.write(b"end")
        out = os.path.join(work, "out.tar")
        options = ["--sparse"] if form != "ustar" else []
        subprocess.run(["tar", "--format=" + form, *options, "-cf", out, "x" * 60, "hard",
                        "sparse"] if form != "ustar" else
                       ["tar", "--format=ustar", "-cf", out, "hard", "sparse"],
                       cwd=work, check=True)
        return read(out)


def corpus(build):
    fixtures = os.path.join(build, "fixtures")
    icon_fixtures = os.path.join(build, "tools", "iconchanger", "fixtures")
    resources = os.path.join(ROOT, "examples", "resources")
    program64 = read(fixtures, "sample_app64.exe")
    program32 = read(fixtures, "sample_app32.exe")
    with_block = read(fixtures, "sample_app64_block.exe")
    oem_info = read(resources, "oem_info.xml")
    small_oem = small_oem_document(oem_info)
    info_plist, version_plist = plists()
    package = resource_package(build)
    example_map = {
        b"logo.png": read(resources, "logo.png"),
        b"welcome.txt": read(resources, "welcome.txt"),
        b"oem_info.xml": small_oem,
    }
    urls = sorted(set(re.findall(rb"https?://[^\s<\"')]+", oem_info)))[:6] + [
        b"rtsp://admin:secret@192.168.0.10:8554/Streaming/Channels/101?transport=tcp&unicast",
        b"https://user@[fe80::1%25eth0]:8443/cgi-bin/snapshot.cgi?channel=1&name=caf%C3%A9+1#top",
        b"mms://media.example.com/live",
        b"http://example.com:notaport/a%2Fb?=lonely&x=1&x=2",
    ]
    text = "Zentu \u00dcberwachung \u76d1\u63a7 \U0001f4f7 \u0645\u0631\u0627\u0642\u0628\u0629\n"
    return {
        "fuzz_settings_map": {
            "raw_example_resources": raw_map(example_map),
            "compressed_example_resources": zlib.compress(raw_map(example_map), 6),
            "block_payload_of_sample_app": block_payload(with_block),
        },
        "fuzz_resource_block": {
            "sample_app64.exe": program64,
            "sample_app32_signed.exe": read(fixtures, "sample_app32_signed.exe"),
            "sample_app64_block.exe": with_block,
            "sample_app64_block_signed.exe": read(fixtures, "sample_app64_block_signed.exe"),
            "resource.oem": package,
        },
        # The example document cut down (it reaches as much as the whole one, which, at 18 kB,
        # would slow every run of the XML targets down eightfold).
        "fuzz_oem_document": {
            # The first byte's low bit asks for the service name to be normalised: "<" leaves it,
            # a leading tab asks for it.
            "oem_info_small.xml": small_oem,
            "oem_info_small_normalised.xml": b"\t" + small_oem,
            "append_block_fixture.xml": b'<?xml version="1.0"?>\n<OemInfo ProductName="Fixture"/>\n',
        },
        "fuzz_xml_parser": {
            # The first byte's low bit asks for namespace prefixes to be stripped.
            "oem_info_small.xml": b"\x00" + small_oem,
            "Info.plist": b"\x01" + info_plist,
            "version.plist": b"\x00" + version_plist,
        },
        "fuzz_url": {"url%d" % i: url for i, url in enumerate(urls)},
        # Packages as GNU tar and Python write them, compressed, and small archives as they are.
        "fuzz_tar_stream": {
            "gnu_package.tgz": read(fixtures, "gnu_package.tgz"),
            "pax_package.tgz": read(fixtures, "pax_package.tgz"),
            "small_gnu.tar": small_tar("gnu"),
            "small_pax.tar": small_tar("pax"),
            "small_ustar.tar": small_tar("ustar"),
        },
        "fuzz_command_line_options": {
            "add_resources": b"\0".join([b"-resource", b"res", b"-target", b"zentu.exe"]),
            "icon": b"\0".join([b"-icon", b"logo.ico", b"-resource", b"my res", b"-target",
                                b"C:\\Program Files\\Zentu\\zentu.exe"]),
            "getxml": b"-getxml",
            "packresource": b"\0".join([b"-packresource", b"res", b"-outdir"]),
            "unpack_free_tokens": b"\0".join([b"-psn_0_1234", b"-unpack", b"zentu.exe",
                                              b"lang=de", b"verbose"]),
        },
        "fuzz_utf8": {
            "welcome.txt": read(resources, "welcome.txt"),
            "scripts_utf8": text.encode(),
            "scripts_utf16le": text.encode("utf-16-le"),
            # Overlong, surrogate, past U+10FFFF, a lone continuation, a cut sequence.
            "invalid_sequences": b"a\xc0\x80b\xed\xa0\x80c\xf4\x90\x80\x80d\x80e\xe2\x82",
        },
        "fuzz_iconchanger": {
            # Odd first byte: the target's built-in icon, then the program.
            "builtin_icon_fixture64_last.exe": b"\x01" + read(icon_fixtures, "fixture64_last.exe"),
            "builtin_icon_sample_app64.exe": b"\x01" + program64,
            "fixture_second_ico_sample_app32.exe": icon_input(
                read(ROOT, "tools", "iconchanger", "testdata", "fixture_second.ico"), program32),
            "logo_png_ico_sample_app32.exe": icon_input(png_icon(read(resources, "logo.png")),
                                                        program32),
            "sample_ico_sample_app64_signed.exe": icon_input(
                read(ROOT, "tests", "fixtures", "sample.ico"),
                read(fixtures, "sample_app64_signed.exe")),
            # First byte with bit 1 set: the version strings edit, then the program.
            "version_strings_fixture32_last.exe": b"\x02" + read(icon_fixtures,
                                                                 "fixture32_last.exe"),
        },
        # The English (two string tables) and German version resources of the icon tool's fixture.
        "fuzz_version_info": {
            "fixture_version_%d" % i: data for i, data in enumerate(
                version_resources(read(icon_fixtures, "fixture64_last.exe")))
        },
    }


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build",
                                                                                "native"))
    for target, files in corpus(build).items():
        folder = os.path.join(CORPUS, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        print("%s: %d files, %d bytes" % (target, len(files), sum(map(len, files.values()))))


if __name__ == "__main__":
    main()
