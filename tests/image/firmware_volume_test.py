#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The firmware-volume tools on the host: what they write, their own parser reads back, and
what breaks a rule of the format, the parser refuses."""

import argparse
import lzma
import struct
import tempfile
import unittest
import uuid
from pathlib import Path

from tools.firmware_volume import compressed, ffs, flash, platform_image, uefiextract
from tools.firmware_volume.volume import FirmwareVolume

NAME = uuid.UUID("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0")
OTHER = uuid.UUID("11223344-5566-4788-99AA-BBCCDDEEFF00")
INNER = uuid.UUID("A0A1A2A3-B0B1-4C0C-9D0D-E0E1E2E3E4E5")
OUTER = uuid.UUID("B0B1B2B3-C0C1-4D0D-8E0E-F0F1F2F3F4F5")
PROTOCOLS = [uuid.UUID("1E5668E2-8481-11D4-BCF1-0080C73C8881"),
             uuid.UUID("6441F818-6362-4E44-B570-7DBA31DD2453")]


def driver(name=NAME, body=b"MZ" + bytes(61), attributes=0):
    sections = [ffs.depex_section(PROTOCOLS), ffs.pe32_section(body),
                ffs.user_interface_section("Driver"), ffs.version_section(0, "1.0")]
    return ffs.FirmwareFile(name, ffs.EFI_FV_FILETYPE_DRIVER, ffs.encode_sections(sections),
                            attributes)


class FirmwareFileTest(unittest.TestCase):
    def test_written_file_reads_back_with_its_sections(self):
        for polarity, state in ((True, 0xF8), (False, 0x07)):
            with self.subTest(erase_polarity=polarity):
                data = driver().encode(polarity)
                self.assertEqual(data[0x17], state)
                file, size = ffs.decode_file(data, 0, polarity)
                self.assertEqual((file, size), (driver(), len(data)))
                self.assertEqual([s.type for s in file.sections()],
                                 [0x13, 0x10, 0x15, 0x14])

    def test_sections_start_on_four_byte_boundaries_padded_with_zeros(self):
        odd = ffs.Section(ffs.EFI_SECTION_RAW, b"\x01")  # 5 bytes with its header
        data = ffs.encode_sections([odd, odd])
        self.assertEqual(data, b"\x05\0\0\x19\x01\0\0\0\x05\0\0\x19\x01")
        self.assertEqual(ffs.decode_sections(data), [odd, odd])

    def test_large_file_and_section_take_the_extended_headers(self):
        big = ffs.Section(ffs.EFI_SECTION_RAW, bytes(ffs.MAX_FILE_SIZE))
        file = ffs.FirmwareFile(NAME, ffs.EFI_FV_FILETYPE_FREEFORM, ffs.encode_sections([big]))
        data = file.encode()
        self.assertEqual(data[0x13] & ffs.FFS_ATTRIB_LARGE_FILE, ffs.FFS_ATTRIB_LARGE_FILE)
        self.assertEqual(struct.unpack_from("<Q", data, 0x18)[0], len(data))
        decoded, _ = ffs.decode_file(data, 0)
        self.assertEqual(decoded.sections(), [big])

    def test_pad_files_just_past_the_short_size_field_keep_their_size(self):
        # Past 0xFFFFFF bytes a pad takes the extended header, even where its data alone
        # would fit the short one: a removed file's pad must fill exactly its place.
        for size in (ffs.MAX_FILE_SIZE, ffs.MAX_FILE_SIZE + 1, ffs.MAX_FILE_SIZE + 8,
                     ffs.MAX_FILE_SIZE + 9):
            with self.subTest(size=hex(size)):
                data = ffs.pad_file(size).encode()
                self.assertEqual(len(data), size)
                self.assertEqual(ffs.decode_file(data, 0)[0].encode(), data)

    def test_checksum_attribute_sums_the_data(self):
        data = driver(attributes=ffs.FFS_ATTRIB_CHECKSUM).encode()
        self.assertEqual(sum(data[ffs.FILE_HEADER_SIZE:]) + data[0x11] & 0xFF, 0)
        self.assertEqual(driver().encode()[0x11], ffs.FFS_FIXED_CHECKSUM)

    def test_broken_files_are_refused(self):
        def flipped(offset, attributes=0):
            data = bytearray(driver(attributes=attributes).encode())
            data[offset] ^= 0x01
            return bytes(data)
        cases = [
            ("header byte", flipped(0x03), "header checksum"),
            ("data with a checksum", flipped(0x30, ffs.FFS_ATTRIB_CHECKSUM), "data checksum"),
            ("fixed data checksum", flipped(0x11), "data checksum"),
            ("state marked deleted", bytes(driver().encode()[:0x17]) + b"\xe8" +
             driver().encode()[0x18:], "not in use"),
            ("cut short", driver().encode()[:-1], "does not fit"),
            ("no header at all", bytes(range(0x40)), "header checksum"),
            ("large file header cut short",
             driver().encode()[:0x13] + bytes([ffs.FFS_ATTRIB_LARGE_FILE]) +
             driver().encode()[0x14:0x1C], "runs past"),
        ]
        for what, data, complaint in cases:
            with self.subTest(what), self.assertRaisesRegex(ffs.FormatError, complaint):
                ffs.decode_file(data, 0)

    def test_section_size_field_of_all_ones_is_the_extended_header(self):
        # 0xFFFFFF bytes in all would fill the short size field with the extended marker.
        for body, header in ((ffs.MAX_FILE_SIZE - ffs.SECTION_HEADER_SIZE - 1, 4),
                             (ffs.MAX_FILE_SIZE - ffs.SECTION_HEADER_SIZE, 8)):
            with self.subTest(body=hex(body)):
                section = ffs.Section(ffs.EFI_SECTION_RAW, bytes(body))
                data = section.encode()
                self.assertEqual(len(data), header + body)
                self.assertEqual(ffs.decode_sections(data), [section])

    def test_guid_defined_data_offset_counts_the_extended_header(self):
        for size, data_offset in ((0x100, 0x18), (ffs.MAX_FILE_SIZE, 0x1C)):
            with self.subTest(size=hex(size)):
                data = b"\x5a" * size
                encoded = ffs.guid_defined_section(OTHER, data).encode()
                (field,) = struct.unpack_from("<H", encoded, data_offset - 4)
                self.assertEqual(field, data_offset)
                # compared whole, without a diff of megabytes on failure
                self.assertTrue(encoded[data_offset:] == data, "data not where its offset says")
                guid, _, read = ffs.guid_defined_parts(ffs.decode_sections(encoded)[0])
                self.assertTrue((guid, read) == (OTHER, data), "read back differently")

    def test_sections_overrunning_their_file_are_refused(self):
        cases = [
            ("section", b"\x09\0\0\x19\x01\x02", "does not fit"),
            ("extended header", b"\xff\xff\xff\x19\x08\0", "runs past"),
        ]
        for what, data, complaint in cases:
            with self.subTest(what), self.assertRaisesRegex(ffs.FormatError, complaint):
                ffs.decode_sections(data)


class DependencyTest(unittest.TestCase):
    def test_expressions(self):
        cases = [
            ([], bytes([ffs.EFI_DEP_TRUE, ffs.EFI_DEP_END])),
            (PROTOCOLS[:1], b"\x02" + PROTOCOLS[0].bytes_le + b"\x08"),
            (PROTOCOLS, b"\x02" + PROTOCOLS[0].bytes_le + b"\x02" + PROTOCOLS[1].bytes_le +
             b"\x03\x08"),
        ]
        for protocols, code in cases:
            with self.subTest(len(protocols)):
                self.assertEqual(ffs.dependency_expression(protocols), code)
                self.assertEqual(ffs.depex_protocols(code), protocols)

    def test_other_expressions_are_refused(self):
        for code in (b"\x02" + PROTOCOLS[0].bytes_le, b"\x05\x08",
                     b"\x02" + PROTOCOLS[0].bytes_le + b"\x03\x08"):
            with self.subTest(code.hex()), self.assertRaises(ffs.FormatError):
                ffs.depex_protocols(code)


class VolumeTest(unittest.TestCase):
    def volume(self):
        volume = FirmwareVolume.create(0x4000, INNER)
        volume.append(driver())
        volume.append(driver(OTHER))
        return volume

    def test_written_volume_reads_back(self):
        data = self.volume().encode()
        read = FirmwareVolume.decode(data)
        self.assertEqual(read.name, INNER)
        self.assertEqual([p.file.name for p in read.files], [ffs.PAD_FILE_NAME, NAME, OTHER])
        self.assertEqual(read.encode(), data)

    def test_removed_file_becomes_a_pad_and_nothing_moves(self):
        volume = self.volume()
        before = [(p.offset, p.size) for p in volume.files]
        volume.replace_with_pad(NAME)
        read = FirmwareVolume.decode(volume.encode())
        self.assertEqual([(p.offset, p.size) for p in read.files], before)
        self.assertEqual(read.files[1].file.type, ffs.EFI_FV_FILETYPE_FFS_PAD)
        self.assertEqual(set(read.files[1].file.data), {0xFF})
        self.assertEqual(read.files[2].file, driver(OTHER))

    def test_files_added_on_eight_byte_boundaries(self):
        volume = self.volume()
        volume.append(driver(uuid.uuid4(), body=b"MZ" + bytes(60)))
        self.assertTrue(all(p.offset % 8 == 0 for p in volume.files))
        self.assertEqual(FirmwareVolume.decode(volume.encode()).encode(), volume.encode())

    def test_no_room_and_moving_files_are_refused(self):
        volume = self.volume()
        with self.assertRaisesRegex(ffs.FormatError, "no room"):
            volume.append(driver(uuid.uuid4(), body=bytes(0x4000)))
        with self.assertRaisesRegex(ffs.FormatError, "not the last file"):
            volume.rewrite(NAME, driver(body=bytes(100)))

    def test_broken_volumes_are_refused(self):
        data = self.volume().encode()

        def changed(offset, value):
            return data[:offset] + bytes([value]) + data[offset + 1:]
        cases = [
            ("header checksum", changed(0x32, data[0x32] ^ 1), "checksum"),
            ("signature", changed(0x28, 0), "no firmware volume"),
            ("free space written", changed(len(data) - 1, 0), "not erased"),
            ("length", data + b"\xff" * 8, "length"),
        ]
        for what, broken, complaint in cases:
            with self.subTest(what), self.assertRaisesRegex(ffs.FormatError, complaint):
                FirmwareVolume.decode(broken)


class IndependentCheckTest(unittest.TestCase):
    """UEFIExtract, the second opinion on every image we write, does refuse what breaks the
    rules it is trusted with: were its complaints lost, every check through it would pass."""

    def setUp(self):
        try:
            uefiextract.require()
        except uefiextract.UefiExtractMissing as missing:
            self.skipTest(str(missing))

    def test_broken_checksums_and_free_space_are_reported(self):
        volume = FirmwareVolume.create(0x4000, INNER)
        raw = ffs.encode_sections([ffs.Section(ffs.EFI_SECTION_RAW, bytes(range(64)))])
        volume.append(ffs.FirmwareFile(NAME, ffs.EFI_FV_FILETYPE_FREEFORM, raw,
                                       ffs.FFS_ATTRIB_CHECKSUM))
        data = volume.encode()
        self.assertEqual(uefiextract.listing(data, whole_flash=False), flash.walk(data))
        at = volume.files[-1].offset
        cases = [("volume header checksum", 0x32), ("file header checksum", at + 0x10),
                 ("file data checksum", at + ffs.FILE_HEADER_SIZE + 0x20),
                 ("free space", len(data) - 1)]
        for what, offset in cases:
            broken = bytearray(data)
            broken[offset] ^= 0x01
            with self.subTest(what), self.assertRaises(ValueError):
                uefiextract.listing(bytes(broken), whole_flash=False)

    def test_section_bodies_are_dumped_in_their_order(self):
        volume = FirmwareVolume.create(0x4000, INNER)
        raws = [ffs.Section(ffs.EFI_SECTION_RAW, body) for body in (b"first", b"second!")]
        volume.append(ffs.FirmwareFile(NAME, ffs.EFI_FV_FILETYPE_FREEFORM, ffs.encode_sections(
            [raws[0], ffs.depex_section(PROTOCOLS), raws[1]])))
        data = volume.encode()
        cases = [("two raw sections", ffs.EFI_SECTION_RAW, [b"first", b"second!"]),
                 ("the dependency", ffs.EFI_SECTION_DXE_DEPEX,
                  [ffs.dependency_expression(PROTOCOLS)])]
        for what, section_type, bodies in cases:
            with self.subTest(what):
                self.assertEqual(
                    uefiextract.section_bodies(data, NAME, section_type, whole_flash=False),
                    bodies)
        for what, name, section_type in (("no such section", NAME, ffs.EFI_SECTION_PE32),
                                         ("no such file", OTHER, ffs.EFI_SECTION_RAW)):
            with self.subTest(what), self.assertRaises(ValueError):
                uefiextract.section_bodies(data, name, section_type, whole_flash=False)


class CompressedTest(unittest.TestCase):
    def test_stream_states_its_size_and_reads_back(self):
        data = bytes(range(256)) * 64
        section = compressed.compress(data)
        stream = ffs.guid_defined_parts(section)[2]
        self.assertEqual(stream[:5], bytes([0x5D, 0, 0, 0, 1]))  # lc3 lp0 pb2, 16 MiB
        self.assertEqual(struct.unpack_from("<Q", stream, 5)[0], len(data))
        self.assertEqual(compressed.decompress(section), data)

    def test_streams_without_a_stated_size_are_refused(self):
        stream = lzma.compress(b"data", format=lzma.FORMAT_ALONE, filters=compressed.FILTERS)
        cases = [("unknown size", stream, "does not state its size"),
                 ("header cut short", stream[:compressed.SIZE_FIELD.stop - 1], "no header")]
        for what, data, complaint in cases:
            section = ffs.guid_defined_section(compressed.LZMA_SECTION_GUID, data)
            with self.subTest(what), self.assertRaisesRegex(ffs.FormatError, complaint):
                compressed.decompress(section)


class FlashTest(unittest.TestCase):
    """A flash whose outer volume holds the inner one compressed, as a platform's does."""

    def flash(self):
        inner = FirmwareVolume.create(0x4000, INNER)
        inner.append(driver())
        payload = ffs.encode_sections([ffs.Section(ffs.EFI_SECTION_FIRMWARE_VOLUME_IMAGE,
                                                   inner.encode())])
        outer = FirmwareVolume.create(0x8000, OUTER)
        outer.append(ffs.FirmwareFile(OTHER, ffs.EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE,
                                      ffs.encode_sections([compressed.compress(payload)])))
        return outer.encode()

    def test_nested_volume_edited_in_place(self):
        added = driver(uuid.uuid4())
        image = flash.edit_volume(self.flash(), INNER,
                                  lambda volume: (volume.replace_with_pad(NAME),
                                                  volume.append(added)))
        self.assertEqual(len(image), 0x8000)
        self.assertEqual([(entry.volume, entry.name) for entry in flash.walk(image)],
                         [(OUTER, OTHER), (INNER, added.name)])

    def test_platform_image_replaces_and_adds_files(self):
        added = driver(uuid.uuid4())
        image, found = platform_image.build(self.flash(), INNER, [NAME], [added.encode()])
        self.assertEqual(found, flash.walk(image))
        self.assertEqual([(entry.volume, entry.name, entry.sections) for entry in found],
                         [(OUTER, OTHER, [ffs.EFI_SECTION_GUID_DEFINED]),
                          (INNER, added.name, [0x13, 0x10, 0x15, 0x14])])

    def test_platform_image_refuses_a_second_file_of_a_name(self):
        with self.assertRaisesRegex(ffs.FormatError, "already holds"):
            platform_image.build(self.flash(), INNER, [], [driver().encode()])
        with self.assertRaisesRegex(ffs.FormatError, "0 files named"):
            platform_image.build(self.flash(), INNER, [uuid.uuid4()], [])

    def test_platform_image_refuses_what_is_not_a_firmware_file(self):
        pe = bytearray(0x100)
        pe[:2] = b"MZ"
        struct.pack_into("<I", pe, platform_image.PE_OFFSET_FIELD, 0x80)
        pe[0x80:0x84] = b"PE\0\0"
        cases = [
            ("PE image", bytes(pe), "a PE image where a firmware file is expected.*[.]ffs"),
            ("other bytes", bytes(range(0x40)), "not a firmware file: .*header checksum"),
            ("firmware file cut short", driver(uuid.uuid4()).encode()[:-1],
             "not a firmware file: .*does not fit"),
        ]
        for what, data, complaint in cases:
            with self.subTest(what), self.assertRaisesRegex(ffs.FormatError, complaint):
                platform_image.build(self.flash(), INNER, [], [data])

    def test_firmware_file_named_like_a_dos_header_is_inserted(self):
        # Its name opens with "MZ", but no PE signature follows.
        named = driver(uuid.UUID(bytes_le=b"MZ" + bytes(range(14))))
        _, found = platform_image.build(self.flash(), INNER, [], [named.encode()])
        self.assertIn(named.name, [entry.name for entry in found])

    def test_insert_argument_names_the_file_it_refuses(self):
        with tempfile.TemporaryDirectory() as temp:
            image = Path(temp) / "Driver.efi"
            image.write_bytes(b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"PE\0\0")
            good = Path(temp) / "Driver.ffs"
            good.write_bytes(driver().encode())
            self.assertEqual(platform_image.inserted_file(str(good)), driver().encode())
            cases = [(image, "Driver.efi: a PE image"),
                     (Path(temp) / "missing.ffs", "missing.ffs: No such file")]
            for path, complaint in cases:
                with (self.subTest(path.name),
                      self.assertRaisesRegex(argparse.ArgumentTypeError, complaint)):
                    platform_image.inserted_file(str(path))

    def test_unknown_volume_is_refused(self):
        with self.assertRaisesRegex(ffs.FormatError, "no volume"):
            flash.edit_volume(self.flash(), uuid.uuid4(), lambda volume: None)


if __name__ == "__main__":
    unittest.main()
