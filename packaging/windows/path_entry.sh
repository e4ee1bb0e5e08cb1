# Sourced by scripts/package-windows and scripts/test-windows-package.
# wixl writes no Environment table, so it is added to the finished MSI: the
# system PATH gets the install folder appended on install ("[~];" keeps what
# is there, "*" is the system's, "=" sets it, "-" takes the folder out again
# on uninstall) rather than a registry value that would replace the whole PATH.
add_path_entry() {
  # The backquotes are SQL's, for msibuild.
  # shellcheck disable=SC2016
  msibuild "$1" -q 'CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)'
  msibuild "$1" -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)"
  msibuild "$1" -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)"
  msibuild "$1" -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('PathEntry', '=-*PATH', '[~];[INSTALLDIR]', 'PathEntry')"
}
