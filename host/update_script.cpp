// The updater script "apply_update.ps1" that the program writes beside itself
// and starts before it exits.
#include "host/update.h"

const char updater_script[] = R"PS(# Installs a downloaded update: waits for the program to end, checks and
# unpacks the package, copies it over the program folder (keeping the saves,
# the disc image folder and the launcher ini) and starts the program again.
# When copying fails, the replaced files are put back.
param(
    [string]$Zip,
    [string]$Dir,
    [int]$ProcessId,
    [string]$Relaunch,
    [string]$Sha256
)

$ErrorActionPreference = 'Stop'
$work = Join-Path $Dir 'update'
$staged = Join-Path $work 'staged'
$backup = Join-Path $work 'backup'
$kept = @('saves', 'rom', 'qarvex.ini', 'update')
$script:keepWork = $false
$script:createdFiles = @()
$script:createdFolders = @()

try { Wait-Process -Id $ProcessId -Timeout 30 -ErrorAction Stop } catch { }

# Unpacks the archive below $into; an entry that would land outside it ends
# the update before anything is written for it.
function Expand-Package([string]$archivePath, [string]$into) {
    Add-Type -AssemblyName System.IO.Compression.FileSystem
    $root = [System.IO.Path]::GetFullPath($into).TrimEnd('\') + '\'
    $archive = [System.IO.Compression.ZipFile]::OpenRead($archivePath)
    try {
        foreach ($entry in $archive.Entries) {
            $target = [System.IO.Path]::GetFullPath([System.IO.Path]::Combine($root, $entry.FullName))
            if (-not $target.StartsWith($root, [System.StringComparison]::OrdinalIgnoreCase)) {
                throw "The update package holds an entry outside its folder: $($entry.FullName)"
            }
            if ($entry.Name -eq '') {
                [void][System.IO.Directory]::CreateDirectory($target)
            } else {
                [void][System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($target))
                [System.IO.Compression.ZipFileExtensions]::ExtractToFile($entry, $target, $true)
            }
        }
    } finally {
        $archive.Dispose()
    }
}

# Creates a folder and the missing folders above it, remembering each one.
function New-Folders([string]$folder) {
    if (Test-Path -LiteralPath $folder) { return }
    New-Folders ([System.IO.Path]::GetDirectoryName($folder))
    [void][System.IO.Directory]::CreateDirectory($folder)
    $script:createdFolders += $folder
}

# Copies every entry of $from into $to, recursively and overwriting, except
# the kept names. Each file that will be replaced is backed up first; when a
# copy fails, the backups are put back and the new files and folders removed.
function Install-Files([string]$from, [string]$to) {
    $source = [System.IO.Path]::GetFullPath($from).TrimEnd('\') + '\'
    $items = @()
    foreach ($top in Get-ChildItem -LiteralPath $from -Force) {
        if ($kept -contains $top.Name) { continue }
        $items += $top
        if ($top.PSIsContainer) { $items += @(Get-ChildItem -LiteralPath $top.FullName -Recurse -Force) }
    }
    $replaced = @()
    foreach ($item in $items) {
        if ($item.PSIsContainer) { continue }
        $relative = $item.FullName.Substring($source.Length)
        $target = Join-Path $to $relative
        if (Test-Path -LiteralPath $target -PathType Leaf) {
            $saved = Join-Path $backup $relative
            [void][System.IO.Directory]::CreateDirectory([System.IO.Path]::GetDirectoryName($saved))
            [System.IO.File]::Copy($target, $saved, $true)
            $replaced += ,@($target, $saved)
        }
    }
    try {
        foreach ($item in $items) {
            $relative = $item.FullName.Substring($source.Length)
            $target = Join-Path $to $relative
            if ($item.PSIsContainer) { New-Folders $target; continue }
            New-Folders ([System.IO.Path]::GetDirectoryName($target))
            if (Test-Path -LiteralPath $target -PathType Container) { throw "A folder is in the way of $relative" }
            if (-not (Test-Path -LiteralPath $target)) { $script:createdFiles += $target }
            [System.IO.File]::Copy($item.FullName, $target, $true)
        }
    } catch {
        $failure = $_.Exception.Message
        $restored = $true
        foreach ($path in $script:createdFiles) {
            try { Remove-Item -LiteralPath $path -Force -ErrorAction Stop } catch { }
        }
        foreach ($pair in $replaced) {
            try { [System.IO.File]::Copy($pair[1], $pair[0], $true) } catch { $restored = $false }
        }
        $folders = $script:createdFolders
        [array]::Reverse($folders)
        foreach ($folder in $folders) {
            try { Remove-Item -LiteralPath $folder -Force -ErrorAction Stop } catch { }
        }
        if (-not $restored) {
            $script:keepWork = $true
            throw "$failure`r`n`r`nSome replaced files could not be put back; the earlier files are in $backup"
        }
        throw $failure
    }
}

try {
    $hash = (Get-FileHash -LiteralPath $Zip -Algorithm SHA256).Hash
    if ($Sha256 -eq '' -or $hash -ne $Sha256) { throw 'The update package does not match its checksum.' }
    if (Test-Path -LiteralPath $staged) { Remove-Item -LiteralPath $staged -Recurse -Force }
    [void][System.IO.Directory]::CreateDirectory($staged)
    Expand-Package $Zip $staged
    $exe = Get-ChildItem -LiteralPath $staged -Recurse -Force -Filter 'qarvex.exe' |
        Where-Object { -not $_.PSIsContainer } | Select-Object -First 1
    if (-not $exe) { throw 'The update package does not contain qarvex.exe.' }
    Install-Files $exe.DirectoryName $Dir
} catch {
    Add-Type -AssemblyName System.Windows.Forms
    [void][System.Windows.Forms.MessageBox]::Show("The update could not be installed:`r`n`r`n" + $_.Exception.Message, 'Gloamhold')
}

if (-not $script:keepWork) { Remove-Item -LiteralPath $work -Recurse -Force -ErrorAction SilentlyContinue }
Start-Process -FilePath $Relaunch -WorkingDirectory $Dir
)PS";
