<GameFile><Content><ObjectData Name="x"></Content>
