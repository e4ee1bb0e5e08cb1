"""Reads, writes and options over every connection kind, against prncfg-sim."""

import prncfg


def test_reads_and_writes_with_kept_bits(connector):
    printer = connector.open({1: "00000000", 5: "10000001", 8: "01010101"})
    assert printer.read_switches(range(1, 9)) == {
        1: "00000000", 2: "00000000", 3: "00000000", 4: "00000000",
        5: "10000001", 6: "00000000", 7: "00000000", 8: "01010101"}
    # '2' leaves a bit as the printer holds it: only bit 3 of 5, bits 8 and 1 of 8 change.
    printer.write_switches({5: "22222122", 8: "12222220"})
    assert printer.read_switches([8, 5]) == {8: "11010100", 5: "10000101"}


def test_settings_by_name(connector):
    printer = connector.open({5: "00000001", 8: "00000000"})
    settings = printer.get_settings()
    assert list(settings) == list(prncfg.OPTION_NAMES)
    # Inverted options are the negation of their bit.
    assert settings["switch5Bit1Inverted"] is False
    assert settings["switch8Bit6Inverted"] is True
    printer.set_settings({"switch5Bit3": True, "switch8Bit6Inverted": False,
                          "switch5Bit1Inverted": True})
    assert printer.read_switches([5, 8]) == {5: "00000100", 8: "00100000"}
    assert printer.get_settings(["switch8Bit6Inverted", "switch5Bit3"]) == {
        "switch8Bit6Inverted": False, "switch5Bit3": True}


def test_progress_reports(connector):
    reports = []
    printer = connector.open(progress=reports.append)
    printer.read_switches([1, 5, 8])
    assert reports == [0, 0, 33, 66, 100]
    reports.clear()
    printer.write_switches({5: "22222122"})
    # The write, then the read-back of switch 5.
    assert reports == [0, 20, 40, 60, 80, 100, 0, 0, 100]
    reports.clear()
    printer.write_switches({5: "22222122"}, verify=False)
    assert reports == [0, 20, 40, 60, 80, 100]


def test_a_context_manager_closes(connector):
    with connector.open() as printer:
        assert printer.read_switches([1]) == {1: "00000000"}
        assert not printer.closed
    assert printer.closed


def test_a_socket_port_sends_each_command_at_once(start_sim):
    # Without TCP_NODELAY the request that follows the preparation command
    # waits for the printer's delayed acknowledgement.
    import socket
    with socket.create_connection(start_sim().address) as connection:
        prncfg.SocketPort(connection)
        assert connection.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY) != 0
