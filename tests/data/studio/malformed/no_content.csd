<GameFile>
  <PropertyGroup Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <ObjectData Name="unreached" ctype="GameNodeObjectData">
      <Children />
    </ObjectData>
  </Content>
</GameFile>
